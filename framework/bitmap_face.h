// A small fixed-cell bitmap face that the framework draws itself, pixel for
// pixel, where the window system has no raster face of the name the program
// asks for. Text in it comes out the same on every backend, unsmoothed:
// glyph pixels in the text's colour, every other pixel left as it was.
#pragma once

#include <optional>
#include <string_view>

#include "framework/graphics.h"
#include "framework/layout.h"
#include "framework/surface.h"

namespace framework {

class BitmapFace {
 public:
  // Each pixel of the face drawn as a scale x scale block.
  explicit BitmapFace(int scale = 1) : scale_(scale) {}

  int TextWidth(std::string_view text) const;
  int TextHeight() const;
  // Draws text with its top-left corner at (x, y), clipped to the rows.
  // Characters the face lacks are drawn as "?".
  void Draw(const Surface& surface, int x, int y, std::string_view text, TColor color) const;

 private:
  int scale_;
};

// What a window system has of a font the program asks for.
enum class SystemFace {
  Exact,       // a raster face of its name, drawn pixel for pixel
  Substitute,  // a face of its own choosing in its place
  None,        // no text at all (the page): the framework draws every font
};

// The one rule for when the framework draws text itself, and in which face:
// "Terminal" wherever the system lacks its raster face (misc-fixed 5x7 at 6
// points, whole multiples of it at larger sizes, so the labels come out the
// same everywhere), and every font, enlarged to about its size, where the
// system has no text of its own. Otherwise none: the system draws it.
std::optional<BitmapFace> StandInFaceFor(const TFont& font, SystemFace system);

}  // namespace framework
