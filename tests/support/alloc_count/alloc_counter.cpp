/*
 * Replaces the program's global new and delete with versions built on malloc and free. The forms
 * of new here go through Allocate, which counts the request if a counter is armed and then asks
 * FailsNow whether to throw in place of allocating. The count and the process-wide flag are shared
 * by all threads, while the thread flag and the pointer to the failing rule are per thread. There
 * is one slot for each, so a second counter made while another lives zeroes the shared count.
 */
#include "support/alloc_count/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tumbrix::testing {
namespace {
std::atomic<bool> armed{false};
std::atomic<std::size_t> allocations{0};
thread_local bool threadArmed = false;
thread_local FailingAllocation* failing = nullptr;
}  // namespace

bool FailsNow(bool array, std::size_t size) {
  FailingAllocation* f = failing;
  if (f == nullptr) return false;
  // The order matters: seen_ goes up only once kind and size match. With nth_ 2 the first match
  // gives 1 and passes, the second gives 2 and fails, the third passes again.
  return array == f->array_ && size == f->size_ && ++f->seen_ == f->nth_;
}

}  // namespace tumbrix::testing

namespace {

void* Allocate(std::size_t size, bool array) {
  using namespace tumbrix::testing;
  if (armed.load(std::memory_order_relaxed) || threadArmed)
    allocations.fetch_add(1, std::memory_order_relaxed);
  if (FailsNow(array, size)) throw std::bad_alloc();
  // malloc(0) may return null, which would read as memory running out, so an empty request takes
  // one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, true); }
// The toolkit's nothrow allocations meet the same free as every other.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    // A failure arranged by FailingAllocation arrives here as bad_alloc too, so the caller sees
    // null.
    return Allocate(size, false);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, true);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tumbrix::testing {

AllocationCounter::AllocationCounter(Scope scope) {
  allocations = 0;
  if (scope == Scope::Process)
    armed = true;
  else
    threadArmed = true;
}
AllocationCounter::~AllocationCounter() {
  armed = false;
  threadArmed = false;
}
std::size_t AllocationCounter::Count() const { return allocations.load(); }

FailingAllocation::FailingAllocation(bool array, std::size_t size, std::size_t nth)
    : array_(array), size_(size), nth_(nth) {
  failing = this;
}
FailingAllocation::~FailingAllocation() { failing = nullptr; }

}  // namespace tumbrix::testing
