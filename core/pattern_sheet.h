// The reference sheet of all eighteen row patterns, with a label per band.
#pragma once

#include <string_view>

#include "core/pattern_bank.h"

namespace tumbrix {

constexpr int SheetBands = 18;
constexpr int SheetBandRows = 7;

// What the sheet needs from the window: the picture and text on its canvas.
class SheetWindow {
 public:
  virtual ~SheetWindow() = default;
  // Draws FrameBitmap at PictureOrigin.
  virtual void Present() = 0;
  virtual void SetFontColor(framework::TColor color) = 0;
  virtual void SetFontName(std::string_view name) = 0;
  virtual void SetFontSize(int points) = 0;
  // Draws text with its top-left corner at a client point.
  virtual void TextOut(framework::TPoint at, std::string_view text) = 0;
};

struct SheetLabel {
  char text[24];
  framework::TPoint at;
};

// Label of band b (0..17), where the sheet writes it.
SheetLabel SheetLabelFor(int band);

// The Show Pattern button: draws the bands into FrameBitmap, presents it and
// writes the labels over it.
void ShowSheet(const CoreState& s, SheetWindow& window);

}  // namespace tumbrix
