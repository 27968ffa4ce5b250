/*
 * Follows a storm of clicks with a small model of what the run should be doing, and reports each
 * broken rule through the broke callback. StartBegins and StartEnds bracket a Start click,
 * SheetBegins and Stopped note other clicks, and Shown checks each picture against the frame
 * number the model expects. The tally counts what the storm really exercised, and += adds the
 * tallies of several storms.
 */
#include "support/storm.h"

#include <cstring>
#include <sstream>
#include <utility>

namespace tumbrix::testing {

StormTally& StormTally::operator+=(const StormTally& t) {
  clicksInPause += t.clicksInPause;
  pauses += t.pauses;
  batches += t.batches;
  nestedStarts += t.nestedStarts;
  sheetsInRun += t.sheetsInRun;
  stopsInRun += t.stopsInRun;
  wholeRuns += t.wholeRuns;
  return *this;
}

StormModel::StormModel(std::uint32_t seed, bool drawn,
                       std::function<void(const std::string&)> broke)
    : seed_(seed), drawn_(drawn), broke_(std::move(broke)) {}

void StormModel::Require(bool ok, const std::string& what) const {
  if (ok) return;
  std::ostringstream out;
  out << "seed " << seed_ << ", frame " << shown_ << ", last click " << ButtonName(lastClick_)
      << ": " << what;
  broke_(out.str());
}

// Builds a string only on failure, so the checks made for every frame with literal messages
// allocate nothing when they hold.
void StormModel::Require(bool ok, const char* what) const {
  if (!ok) Require(false, std::string(what));
}

// Picks the verb to fit drawn_: a participle gives "a frame was drawn" or "a frame was shown",
// otherwise "a run drew" or "a run showed".
void StormModel::Require(bool ok, const char* before, bool participle, const char* after) const {
  if (ok) return;
  const char* verb = participle ? (drawn_ ? "drawn" : "shown") : (drawn_ ? "drew" : "showed");
  Require(false, std::string(before) + verb + after);
}

StormModel::Start StormModel::StartBegins(bool running) {
  // Keeps the picture count at the click, so that StartEnds can tell whether a nested Start showed
  // anything.
  const Start start{running, pictures_};
  if (running) {
    ++tally_.nestedStarts;
  } else {
    inRun_ = true;
    frame_ = 0;
    stopInRun_ = false;
  }
  return start;
}

void StormModel::StartEnds(const Start& start, bool running) {
  // A nested Start returns early and leaves inRun_ and frame_ alone, as they belong to the outer
  // run still going on.
  if (start.nested) {
    Require(pictures_ == start.pictures, "a Start during a run ", false, " frames");
    Require(running, "a Start during a run ended the run");
    return;
  }
  inRun_ = false;
  Require(!running, "Running is still set after the run returned");
  Require(frame_ == FramesPerRun || stopInRun_,
          "the run ended before frame 511 without EXIT or the close box");
  tally_.wholeRuns += frame_ == FramesPerRun;
}

void StormModel::SheetBegins() {
  sheet_ = true;
  tally_.sheetsInRun += inRun_;
}

void StormModel::Stopped() {
  // Only the first stop of a run is tallied; one made while idle changes nothing.
  if (inRun_ && !stopInRun_) {
    stopInRun_ = true;
    ++tally_.stopsInRun;
  }
}

bool StormModel::Shown(const framework::TBitmap& picture, std::uint64_t hash,
                       const std::uint8_t* rowMap, bool paused) {
  ++pictures_;
  if (sheet_) {
    // One comparison covers rows 0 to 125, counting on them lying one after another in memory. The
    // last two rows are left out because the sheet does not draw them.
    Require(std::memcmp(picture.ScanLine(0), ReferenceSheet().ScanLine(0), 126 * RowBytes) == 0,
            "the sheet shows wrong rows");
    return false;
  }
  // Set before the checks, so that their messages name this frame.
  shown_ = frame_;
  Require(inRun_, "a frame was ", true, " outside a run");
  Require(!stopInRun_, "a frame was ", true, " after EXIT or the close box");
  Require(!paused, "a frame was shown while the run was paused");
  Require(frame_ < FramesPerRun, "a run ", false, " more than 512 frames");
  // The first test keeps the index within the 512 hashes, since Require itself does not leave the
  // function when a rule is broken.
  Require(frame_ >= FramesPerRun || hash == ReferenceFrameHashes()[frame_],
          "the picture is not the frame of its number");
  if (frame_ < FramesPerRun) {
    const std::string broken = RowMapBroken(rowMap, frame_);
    Require(broken.empty(), broken);
  }
  ++frame_;
  return true;
}

}  // namespace tumbrix::testing
