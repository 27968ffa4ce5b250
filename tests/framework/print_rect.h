// gtest names a rectangle by its place and size in failure messages.
#pragma once

#include <ostream>

#include "framework/surface.h"

namespace framework {

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << " at " << r.left << "," << r.top;
}

}  // namespace framework
