/*
 * Converts coordinates and rectangles between logical pixels and device pixels at a given density.
 * Products are formed in 64 bits and narrowed to int only after the division, so the
 * multiplication itself cannot overflow.
 */
#include "framework/dpi_scale.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <numeric>

namespace framework {

namespace {

// Whole quotients rounded down and up, for negative numbers too.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  // Needs b above 0. For -7 / 2 truncation gives -3, and -3 * 2 = -6 lies above -7, so the result
  // is -4.
  const std::int64_t q = a / b;
  return q * b > a ? q - 1 : q;
}
std::int64_t CeilDivide(std::int64_t a, std::int64_t b) { return -FloorDivide(-a, b); }

int ToInt(std::int64_t value) { return static_cast<int>(value); }

}  // namespace

DpiScale::DpiScale(int dpi) : dpi_(dpi) { assert(dpi > 0 && "a density is above 0"); }

int DpiScale::ToDevice(int logical) const {
  const std::int64_t exact = std::int64_t{logical} * dpi_;
  // At 144 dpi logical 1 is 144, plus 48 is 192, giving device 2; logical -1 gives -2.
  const std::int64_t half = LogicalDpi / 2;
  // Division truncates towards zero, so a half added away from zero rounds it away.
  return ToInt((exact >= 0 ? exact + half : exact - half) / LogicalDpi);
}

Rect DpiScale::ToDevice(Rect logical) const {
  const int left = ToDevice(logical.left);
  const int top = ToDevice(logical.top);
  // The size is the difference of two converted edges, so rectangles that touch in logical pixels
  // still touch on the device.
  return {left, top, ToDevice(logical.left + logical.width) - left,
          ToDevice(logical.top + logical.height) - top};
}

int DpiScale::CentreOnDevice(int logical) const {
  // The centre is logical + 1/2; doubling both sides keeps it whole. At 144 dpi pixel 1 gives 3 *
  // 144 / 192, rounded down to 2.
  return ToInt(FloorDivide((2 * std::int64_t{logical} + 1) * dpi_, 2 * LogicalDpi));
}

int DpiScale::ToLogicalRoundedDown(int device) const {
  return ToInt(FloorDivide(std::int64_t{device} * LogicalDpi, dpi_));
}

int DpiScale::ToLogicalRoundedUp(int device) const {
  return ToInt(CeilDivide(std::int64_t{device} * LogicalDpi, dpi_));
}

Rect DpiScale::CoverOnSurface(Rect device, int width, int height) const {
  const int left = std::max(0, ToLogicalRoundedDown(device.left));
  const int top = std::max(0, ToLogicalRoundedDown(device.top));
  const int right = std::min(width, ToLogicalRoundedUp(device.left + device.width));
  const int bottom = std::min(height, ToLogicalRoundedUp(device.top + device.height));
  return {left, top, right - left, bottom - top};
}

// At 120 dpi the gcd is 24, so 4 logical pixels span exactly 5 device pixels.
int DpiScale::Cell() const { return LogicalDpi / std::gcd(dpi_, LogicalDpi); }

Rect DpiScale::WidenedToCells(Rect logical, int width, int height) const {
  const std::int64_t cell = Cell();
  // With a cell of 4, a span from 5 to 7 widens to 4 to 8 before the surface's bounds cut it.
  const int left = std::max(0, ToInt(FloorDivide(logical.left, cell) * cell));
  const int top = std::max(0, ToInt(FloorDivide(logical.top, cell) * cell));
  const int right = std::min(width, ToInt(CeilDivide(logical.left + logical.width, cell) * cell));
  const int bottom = std::min(height, ToInt(CeilDivide(logical.top + logical.height, cell) * cell));
  return {left, top, right - left, bottom - top};
}

}  // namespace framework
