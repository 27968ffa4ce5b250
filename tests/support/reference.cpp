/*
 * Makes the pictures that tests compare against by driving the core directly, without a real
 * window. Frames come from calling FrameStep in order on a fresh OwnedCore; sheets come from
 * ShowSheet, with SheetWindow receiving the label calls and drawing them into the same bitmap.
 * Hashes, frames and sheets are kept in function-local statics, so each set is made at its first
 * use and shared by later callers. RowMapBroken checks a frame's row map against rules worked out
 * from StackHeight alone.
 */
#include "support/reference.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/drop_run.h"
#include "core/pattern_sheet.h"
#include "framework/bitmap_face.h"
#include "support/picture.h"

namespace tumbrix::testing {
namespace {

// A window that shows the sheet into the core's picture: the labels drawn
// over the bands in the framework's bitmap face, as the canvas would on the
// window, or left out.
class SheetWindow : public Window {
 public:
  // Holds a reference to the picture, so the bitmap must outlive the window.
  SheetWindow(framework::TBitmap& picture, bool labelled)
      : picture_(picture), labelled_(labelled) {}

  void Present() override {}
  void PresentSheet() override {}
  void ProcessPendingEvents() override {}
  void Sleep(unsigned) override {}
  void RunStateChanged(RunState, int) override {}
  void SetFontColor(framework::TColor color) override { font_.Color = color; }
  void SetFontName(std::string_view name) override { font_.Name = name; }
  void SetFontSize(int points) override { font_.Size = points; }
  void TextOut(framework::TPoint at, std::string_view text) override {
    if (!labelled_) return;
    const std::optional<framework::BitmapFace> face =
        framework::StandInFaceFor(font_, framework::SystemFace::Substitute);
    if (!face) throw std::logic_error("no bitmap face stands in for " + font_.Name);
    // The surface points at the picture's own rows, so the label goes over what the sheet has
    // already put there.
    const framework::Surface rows{picture_.ScanLine(0), picture_.Pitch(),
                                  framework::PixelLayout::Bgr24, picture_.Width(),
                                  picture_.Height()};
    // Labels are placed in window coordinates; taking off PictureOrigin turns them into picture
    // coordinates. A label at PictureOrigin itself lands at 0, 0.
    face->Draw(rows, at.x - PictureOrigin.x, at.y - PictureOrigin.y, text, font_.Color);
  }

 private:
  framework::TBitmap& picture_;
  bool labelled_;
  framework::TFont font_;
};

framework::TBitmap SheetPicture(bool labelled) {
  OwnedCore c;
  SheetWindow window(*c.FrameBitmap, labelled);
  ShowSheet(c.state, window);
  // Returned by value, because c and the picture it owns are gone once the function returns.
  return *c.FrameBitmap;
}

}  // namespace

void PlayFrames(OwnedCore& core, int last) {
  std::memset(core.RowMap, 0, RowMapSize);
  // Each step works on the RowMap the one before it left, so frame last is reached by playing all
  // frames from 0. A negative last only blanks the RowMap.
  for (int i = 0; i <= last; ++i)
    FrameStep(i, core.RowMap, core.Ptn, core.TumbrixPtn, *core.FrameBitmap);
}

const std::vector<std::uint64_t>& ReferenceFrameHashes() {
  static const std::vector<std::uint64_t> hashes = [] {
    std::vector<std::uint64_t> h;
    OwnedCore c;
    for (int i = 0; i < FramesPerRun; ++i) {
      FrameStep(i, c.RowMap, c.Ptn, c.TumbrixPtn, *c.FrameBitmap);
      h.push_back(PictureHash(*c.FrameBitmap));
    }
    return h;
  }();
  return hashes;
}

ReferenceRun::ReferenceRun() {
  OwnedCore c;
  for (int i = 0; i < FramesPerRun; ++i) {
    FrameStep(i, c.RowMap, c.Ptn, c.TumbrixPtn, *c.FrameBitmap);
    frames_.push_back(*c.FrameBitmap);
  }
}

const ReferenceRun& Reference() {
  static const ReferenceRun run;
  return run;
}

const framework::TBitmap& ReferenceSheet() {
  static const framework::TBitmap sheet = SheetPicture(false);
  return sheet;
}

const framework::TBitmap& ReferenceLabelledSheet() {
  static const framework::TBitmap sheet = SheetPicture(true);
  return sheet;
}

void ShowLabelledSheet(const CoreState& s) {
  SheetWindow window(*s.FrameBitmap, true);
  ShowSheet(s, window);
}

// With a stack height of 3, entries 0 to 5 must read 0, 9, 0, 9, 0, 9, and even entries from 6 up
// must be 0. Odd entries from 7 up need only be within 0..9. A height of 0 or less leaves no
// stack, so every even entry must be blank.
std::string RowMapBroken(const std::uint8_t* rowMap, int frame) {
  const int k = StackHeight(frame);
  // Messages are made only for a broken rule: storms check every frame.
  auto entry = [&](int j) {
    return "RowMap[" + std::to_string(j) + "] is " + std::to_string(rowMap[j]);
  };
  for (int j = 0; j < PictureHeight; ++j) {
    if (rowMap[j] > 9) return entry(j) + ", out of 0..9";
    if (j % 2 == 0 && j >= 2 * std::max(k, 0) && rowMap[j] != 0)
      return entry(j) + " above the stack, not blank";
    if (j < 2 * k && rowMap[j] != (j % 2 ? 9 : 0))
      return entry(j) + " in the stack, not " + (j % 2 ? "9" : "0");
  }
  return "";
}

}  // namespace tumbrix::testing
