// Counts heap allocations made by this test program while a counter is armed.
#pragma once

#include <cstddef>

namespace tumbrix::testing {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  std::size_t Count() const;
};

}  // namespace tumbrix::testing
