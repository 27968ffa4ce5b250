#include "support/alloc_count/heap_count.h"

#include <atomic>
#include <cstddef>

// malloc, calloc and realloc of this program replace the C library's for every
// library it loads, operator new included; glibc's own entry points do the work.
// NOLINTBEGIN(bugprone-reserved-identifier): the names are glibc's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
// NOLINTEND(bugprone-reserved-identifier)

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void Count() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}

HeapCount::HeapCount() {
  allocations = 0;
  counting = true;
}
HeapCount::~HeapCount() { counting = false; }
long HeapCount::Allocations() const { return allocations.load(); }
