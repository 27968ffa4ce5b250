// Pixel work on a window's retained surface, the same for every backend:
// bitmap rows converted into the surface's layout, and plain fills.
#pragma once

#include "framework/graphics.h"
#include "framework/platform.h"

namespace framework {

// The part of `rect` inside a width x height client area.
platform::Rect Clip(platform::Rect rect, int width, int height);

// Copies the bitmap's pixels from (fromX, fromY) on into `target` of the surface.
void CopyPixels(const TBitmap& bitmap, int fromX, int fromY, const platform::Surface& surface,
                platform::Rect target);

// Every pixel of the surface in one colour.
void FillSurface(const platform::Surface& surface, TColor color);

}  // namespace framework
