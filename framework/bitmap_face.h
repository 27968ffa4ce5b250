// A small fixed-cell bitmap face that the framework draws itself, pixel for
// pixel, where the window system has no raster face of the name the program
// asks for. Text in it comes out the same on every backend, unsmoothed:
// glyph pixels in the text's colour, every other pixel left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/forms.h"

namespace framework {

// Rows of pixels to draw into, in the layouts of the backends' retained
// client pictures: three bytes (blue, green, red) or a 32-bit 0xffRRGGBB
// word per pixel.
struct PixelRows {
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t pitch = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
  int bytesPerPixel = 3;
};

class BitmapFace {
 public:
  // Each pixel of the face drawn as a scale x scale block.
  explicit BitmapFace(int scale = 1) : scale_(scale) {}

  int TextWidth(std::string_view text) const;
  int TextHeight() const;
  // Draws text with its top-left corner at (x, y), clipped to the rows.
  // Characters the face lacks are drawn as "?".
  void Draw(const PixelRows& rows, int x, int y, std::string_view text, TColor color) const;

 private:
  int scale_;
};

// The face drawn for `font` on a system without a raster face of its name:
// "Terminal" (misc-fixed 5x7 at 6 points, whole multiples of it at larger
// sizes); none for other fonts.
std::optional<BitmapFace> StandInFaceFor(const TFont& font);

}  // namespace framework
