// Counts heap allocations, whoever makes them (the toolkit and the C library
// included), while a HeapCount is alive. One at a time.
#pragma once

#include <string>

class HeapCount {
 public:
  HeapCount();
  ~HeapCount();
  HeapCount(const HeapCount&) = delete;
  HeapCount& operator=(const HeapCount&) = delete;

  long Allocations() const;
  // Where the first counted allocation was made: the thread's name and its
  // call stack, for a failure to name the culprit. Read once counting is over.
  std::string FirstAllocation() const;
};
