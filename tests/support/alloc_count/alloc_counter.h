// Counts heap allocations made by this test program while a counter is armed,
// and makes chosen ones fail as if memory had run out.
#pragma once

#include <cstddef>

namespace tumbrix::testing {

// The whole process's allocations, or only those of the thread that made the
// counter: a window system may be busy on threads of its own meanwhile, and
// what they allocate says nothing of the code under test.
class AllocationCounter {
 public:
  enum class Scope { Process, ThisThread };
  explicit AllocationCounter(Scope scope = Scope::Process);
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  std::size_t Count() const;
};

// While it lives, the calling thread's allocations of exactly `size` bytes,
// made by new[] when `array` and by new otherwise, are counted, and the nth
// of them (1-based; 0 for none) throws std::bad_alloc.
class FailingAllocation {
 public:
  FailingAllocation(bool array, std::size_t size, std::size_t nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Matching allocations seen so far, the failed one included.
  std::size_t Seen() const { return seen_; }
  bool Fired() const { return nth_ != 0 && seen_ >= nth_; }

 private:
  friend bool FailsNow(bool array, std::size_t size);
  bool array_;
  std::size_t size_;
  std::size_t nth_;
  std::size_t seen_ = 0;
};

}  // namespace tumbrix::testing
