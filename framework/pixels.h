// Pixel work on a window's retained surface, the same for every backend:
// bitmap rows converted into the surface's layout, and plain fills.
#pragma once

#include <cstdint>

#include "framework/graphics.h"
#include "framework/surface.h"

namespace framework {

// The part of `rect` inside a width x height client area.
Rect Clip(Rect rect, int width, int height);

// Copies the bitmap's pixels from (fromX, fromY) on into `target` of the surface.
void CopyPixels(const TBitmap& bitmap, int fromX, int fromY, const Surface& surface, Rect target);

// Every pixel of the surface in one colour.
void FillSurface(const Surface& surface, TColor color);

// The surface's pixels as a 24-bit bitmap, as a snapshot of what is shown.
TBitmap BitmapOf(const Surface& surface);

// A row of 24-bit pixels as Xrgb32 words. CopyPixels takes the fast path where
// the processor has it; tests hold each path against the other.
void BgrToXrgbPortable(const std::uint8_t* src, std::uint32_t* dst, int count);
// The SSSE3 path; false, having written nothing, where this processor or
// build has none.
bool BgrToXrgbFast(const std::uint8_t* src, std::uint32_t* dst, int count);

// A row of 24-bit pixels as Rgbx32 pixels, red, green, blue, 255.
void BgrToRgbx(const std::uint8_t* src, std::uint8_t* dst, int count);

}  // namespace framework
