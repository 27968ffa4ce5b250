// The core's own pictures, made by the core alone, for the tests to hold the
// windows' pictures against: a run's frames, the pattern sheet with and
// without its labels, and the rules every frame's RowMap keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/drop_run.h"
#include "support/core_fixture.h"

namespace tumbrix::testing {

// Plays a run's frames 0..last into the core's picture, from a blank RowMap,
// as the run loop does.
void PlayFrames(OwnedCore& core, int last);

// Picture hashes (PictureHash) of frames 0..511 of an undisturbed run,
// computed once. Cheap to hold, unlike the frames themselves.
const std::vector<std::uint64_t>& ReferenceFrameHashes();

// The frames of an undisturbed run, computed once.
class ReferenceRun {
 public:
  ReferenceRun();
  const framework::TBitmap& Frame(int i) const { return frames_[i]; }
  std::uint64_t Hash(int i) const { return ReferenceFrameHashes()[i]; }

 private:
  std::vector<framework::TBitmap> frames_;
};
const ReferenceRun& Reference();

// The pattern sheet over a blank picture, computed once: rows 0..125; rows
// 126 and 127 keep whatever the picture had.
const framework::TBitmap& ReferenceSheet();
// The same with its labels in the framework's bitmap face, in picture
// coordinates, as a backend without a raster "Terminal" shows it.
const framework::TBitmap& ReferenceLabelledSheet();
// Shows the sheet, labels included, over the core's current picture.
void ShowLabelledSheet(const CoreState& s);

// The first rule frame `frame`'s RowMap breaks, naming the entry; "" when it
// keeps them all: entries in 0..9, even entries above the stack blank, and
// the stack's rows (every other one Ptn[9]) in place.
std::string RowMapBroken(const std::uint8_t* rowMap, int frame);

}  // namespace tumbrix::testing
