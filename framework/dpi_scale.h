// Logical pixels, the layout's and the surface's, on a screen of another
// density. A window system that scales a window by dpi/96 draws each logical
// pixel as a block of device pixels; where dpi/96 is not whole (1.5 at 144
// dpi) the blocks differ in size by one, so every conversion rounds, and each
// rounds the way its use needs: an edge to the nearest device pixel, as
// Windows' MulDiv rounds and its controls are placed; a sample at a pixel's
// centre; and a rectangle widened so that it leaves nothing out.
#pragma once

#include "framework/surface.h"

namespace framework {

class DpiScale {
 public:
  // The density the layout is drawn at: 96 pixels per inch, one pixel a pixel.
  static constexpr int LogicalDpi = 96;

  // Device pixels per LogicalDpi logical ones; above 0.
  explicit DpiScale(int dpi = LogicalDpi);

  int Dpi() const { return dpi_; }

  // The device edge nearest a logical one; a half rounds away from zero.
  int ToDevice(int logical) const;
  // Each edge of a logical rectangle on its device edge.
  Rect ToDevice(Rect logical) const;
  // The device pixel that holds the centre of a logical one.
  int CentreOnDevice(int logical) const;

  // The logical edge at or before a device one, and at or after it.
  int ToLogicalRoundedDown(int device) const;
  int ToLogicalRoundedUp(int device) const;
  // The logical pixels that cover a device rectangle, within a surface of
  // `width` by `height` logical pixels.
  Rect CoverOnSurface(Rect device, int width, int height) const;

  // How many logical pixels apart the edges lie that fall exactly on a device
  // edge: 1 where a logical pixel is a whole number of device pixels, 2 at
  // 144 dpi, 4 at 120.
  int Cell() const;
  // A logical rectangle widened to whole cells, within a surface of `width`
  // by `height` logical pixels: converted, it maps each device pixel to the
  // same logical pixel as the whole surface does.
  Rect WidenedToCells(Rect logical, int width, int height) const;

 private:
  int dpi_;
};

}  // namespace framework
