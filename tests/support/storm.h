// The rules a click storm checks, whatever drives the window: the core's run
// loop through a scripted window, or the real window through queued clicks.
// A storm tells the model each click it handles and each picture shown; the
// model follows runs, sheets and stops and checks every picture against the
// core's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/scripted_window.h"

namespace tumbrix::testing {

// What the storms went through, so a generator that stopped reaching a
// situation fails instead of passing quietly.
struct StormTally {
  int clicksInPause = 0;  // clicks handled while a run was paused, polling for Step
  int pauses = 0;         // runs seen paused by Step, polling for the next one
  int batches = 0;        // several clicks in one event processing
  int nestedStarts = 0;   // Start during a run
  int sheetsInRun = 0;
  int stopsInRun = 0;  // runs that EXIT or the close box stopped
  int wholeRuns = 0;   // runs that showed frame 511

  StormTally& operator+=(const StormTally& t);
};

class StormModel {
 public:
  // `drawn` words the messages for a window that draws its pictures rather
  // than shows them. `broke` receives every broken rule, named by the seed,
  // the frame shown last and the last click.
  StormModel(std::uint32_t seed, bool drawn, std::function<void(const std::string&)> broke);

  // Hands `what` to `broke` unless `ok`.
  void Require(bool ok, const char* what) const;
  void Require(bool ok, const std::string& what) const;

  void Clicked(Button b) { lastClick_ = b; }

  // Around a Start click's handling: one during a run shows nothing and
  // leaves the run going; any other runs until frame 511 or a stop.
  struct Start {
    bool nested;
    int pictures;
  };
  Start StartBegins(bool running);
  void StartEnds(const Start& start, bool running);

  // Around a Show Pattern click's handling.
  void SheetBegins();
  void SheetEnds() { sheet_ = false; }

  // EXIT or the close box handled.
  void Stopped();

  // A picture shown, its hash and the RowMap it was made with: the sheet or
  // the run's next frame. `paused` when the run should be waiting for Step.
  // Returns whether it was a frame.
  bool Shown(const framework::TBitmap& picture, std::uint64_t hash, const std::uint8_t* rowMap,
             bool paused = false);

  bool InRun() const { return inRun_; }
  bool StopInRun() const { return stopInRun_; }
  int Pictures() const { return pictures_; }
  int NextFrame() const { return frame_; }
  StormTally& Tally() { return tally_; }
  const StormTally& Tally() const { return tally_; }

 private:
  // Require for a message with the storm's verb in it: "showed"/"drew" or
  // "shown"/"drawn".
  void Require(bool ok, const char* before, bool participle, const char* after) const;

  std::uint32_t seed_;
  bool drawn_;
  std::function<void(const std::string&)> broke_;

  bool inRun_ = false;
  bool stopInRun_ = false;
  bool sheet_ = false;
  int frame_ = 0;   // frame number the run shows next
  int shown_ = -1;  // frame number shown last
  int pictures_ = 0;
  Button lastClick_ = Button::Start;
  StormTally tally_;
};

}  // namespace tumbrix::testing
