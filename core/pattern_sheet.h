// The reference sheet of all eighteen row patterns, with a label per band.
#pragma once

#include <string_view>

#include "core/pattern_bank.h"
#include "core/window.h"

namespace tumbrix {

constexpr int SheetBands = 18;
constexpr int SheetBandRows = 7;

struct SheetLabel {
  char text[24];
  framework::TPoint at;
};

// Label of band b (0..17), where the sheet writes it.
SheetLabel SheetLabelFor(int band);

// The Show Pattern button: draws the bands into FrameBitmap, presents it and
// writes the labels over it.
void ShowSheet(const CoreState& s, Window& window);

}  // namespace tumbrix
