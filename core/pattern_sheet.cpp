/*
 * Draws every row pattern as a band in the shared frame bitmap, has the window present it, then
 * writes the labels. The labels go to the window and not into the bitmap, so presenting after them
 * would paint over them.
 */
#include "core/pattern_sheet.h"

#include <cstdio>

namespace tumbrix {

SheetLabel SheetLabelFor(int band) {
  SheetLabel label{};
  const int y = PictureOrigin.y + SheetBandRows * band;
  // Bands from 10 on show TumbrixPtn: band 12 is TumbrixPtn[2], labelled at y = 15 + 7 * 12 = 99.
  if (band < 10) {
    std::snprintf(label.text, sizeof label.text, "Ptn[%d]", band);
    label.at = {235, y};
  } else {
    std::snprintf(label.text, sizeof label.text, "TumbrixPtn[%d]", band - 10);
    label.at = {200, y};
  }
  return label;
}

void ShowSheet(const CoreState& s, Window& window) {
  framework::TBitmap& bitmap = *s.FrameBitmap;
  for (int b = 0; b < SheetBands; ++b) {
    const RowPattern pattern = b < 10 ? s.Ptn[b] : s.TumbrixPtn[b - 10];
    for (int r = 0; r < SheetBandRows; ++r) CopyRow(bitmap, SheetBandRows * b + r, pattern);
  }
  // Each band opens with a blank separator row; rows 126 and 127 keep what they held.
  for (int b = 0; b < SheetBands; ++b) CopyRow(bitmap, SheetBandRows * b, s.Ptn[0]);

  window.PresentSheet();

  window.SetFontColor(framework::clWhite);
  window.SetFontName("Terminal");
  window.SetFontSize(6);
  for (int b = 0; b < SheetBands; ++b) {
    const SheetLabel label = SheetLabelFor(b);
    window.TextOut(label.at, label.text);
  }
}

}  // namespace tumbrix
