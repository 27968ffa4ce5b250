// Counts heap allocations, whoever makes them (the toolkit and the C library
// included), while a HeapCount is alive. One at a time.
#pragma once

class HeapCount {
 public:
  HeapCount();
  ~HeapCount();
  HeapCount(const HeapCount&) = delete;
  HeapCount& operator=(const HeapCount&) = delete;

  long Allocations() const;
};
