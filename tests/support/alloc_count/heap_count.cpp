#include "support/alloc_count/heap_count.h"

#include <execinfo.h>
#include <sys/prctl.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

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

// The first counted allocation's thread and stack, kept without allocating.
char firstThread[17];
void* firstFrames[32];
int firstDepth = 0;

void Count() {
  if (!counting.load(std::memory_order_relaxed)) return;
  if (allocations.fetch_add(1, std::memory_order_relaxed) != 0) return;
  prctl(PR_GET_NAME, firstThread, 0, 0, 0);
  firstDepth = backtrace(firstFrames, 32);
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
  // The unwinder loads itself at its first use, allocating: not while counting.
  void* frame[1];
  backtrace(frame, 1);
  firstDepth = 0;
  allocations = 0;
  counting = true;
}
HeapCount::~HeapCount() { counting = false; }
long HeapCount::Allocations() const { return allocations.load(); }

std::string HeapCount::FirstAllocation() const {
  if (firstDepth == 0) return "none";
  std::string where = std::string("on thread \"") + firstThread + "\":";
  char** names = backtrace_symbols(firstFrames, firstDepth);
  for (int i = 0; i < firstDepth; ++i) {
    where += "\n  ";
    where += names != nullptr ? names[i] : "?";
  }
  std::free(names);
  return where;
}
