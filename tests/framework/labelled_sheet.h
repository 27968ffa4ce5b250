// The pattern sheet as a backend without a raster "Terminal" shows it, made
// in the core's own bitmap: the bands, then each label drawn over them in the
// framework's bitmap face, as the canvas would on the window.
#pragma once

#include <stdexcept>
#include <string>

#include "core/pattern_sheet.h"
#include "framework/bitmap_face.h"

namespace tumbrix::testing {

class LabelledSheetWindow : public Window {
 public:
  explicit LabelledSheetWindow(framework::TBitmap& picture) : picture_(picture) {}

  void Present() override {}
  void ProcessPendingEvents() override {}
  void Sleep(unsigned) override {}
  void SetFontColor(framework::TColor color) override { font_.Color = color; }
  void SetFontName(std::string_view name) override { font_.Name = name; }
  void SetFontSize(int points) override { font_.Size = points; }
  void TextOut(framework::TPoint at, std::string_view text) override {
    const std::optional<framework::BitmapFace> face = framework::StandInFaceFor(font_);
    if (!face) throw std::logic_error("no bitmap face stands in for " + font_.Name);
    const framework::PixelRows rows{picture_.ScanLine(0),
                                    static_cast<std::ptrdiff_t>(picture_.Pitch()), picture_.Width(),
                                    picture_.Height(), 3};
    face->Draw(rows, at.x - PictureOrigin.x, at.y - PictureOrigin.y, text, font_.Color);
  }

 private:
  framework::TBitmap& picture_;
  framework::TFont font_;
};

// Shows the sheet, labels included, into s.FrameBitmap.
inline void ShowLabelledSheet(const CoreState& s) {
  LabelledSheetWindow window(*s.FrameBitmap);
  ShowSheet(s, window);
}

}  // namespace tumbrix::testing
