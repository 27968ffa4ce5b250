// A user clicking at random: every button and the close box, while idle, inside
// a run's event processing, inside a pause, several in one batch. Whatever the
// order, each frame shown is the frame of its number, no run nests in another
// and every sequence ends with Running cleared. Sequences replay from a seed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "scripted_window.h"

namespace tumbrix {
namespace {

using testing::Button;
using testing::Event;
using testing::OwnedCore;
using testing::ReferenceFrameHashes;
using testing::ScriptedWindow;

constexpr Button kButtons[] = {Button::Start, Button::Step, Button::Exit, Button::ShowPattern,
                               Button::CloseBox};

// The sheet's rows 0..125; rows 126 and 127 keep whatever was there.
const framework::TBitmap& ReferenceSheet() {
  static const framework::TBitmap sheet = [] {
    OwnedCore c;
    ScriptedWindow w(c, {});
    ShowSheet(c.state, w);
    return *c.FrameBitmap;
  }();
  return sheet;
}

// What the storms went through, so a generator that stopped reaching a
// situation fails instead of passing quietly.
struct Tally {
  int clicksInPause = 0;  // clicks handled inside a paused wait
  int batches = 0;        // several clicks in one event processing
  int nestedStarts = 0;   // Start during a run
  int sheetsInRun = 0;
  int stopsInRun = 0;  // EXIT or the close box during a run
  int wholeRuns = 0;   // runs that showed frame 511
};

// The first broken rule of a sequence. Thrown from inside the run loop, it
// ends the sequence there.
struct Broken {
  std::string what;
};

class ClickStorm {
 public:
  // The bank never changes once built, so sequences share one; the rest of a
  // new window's state is reset here.
  ClickStorm(OwnedCore& core, std::uint32_t seed) : seed_(seed), rng_(seed), core_(core) {
    core_.Running = core_.StepFlag = core_.StopFlag = false;
    std::memset(core_.RowMap, 0, RowMapSize);
    // Most sequences are short, with clicks of every rate; one in a hundred
    // clicks rarely and long enough to finish a run and start another. The
    // frame budget is where the user gives up and quits.
    if (Uniform(0, 99) == 0) {
      clickChance_ = 0.002;
      frameBudget_ = Uniform(400, 1100);
    } else {
      const double chances[] = {0.5, 0.2, 0.05};
      clickChance_ = chances[Uniform(0, 2)];
      frameBudget_ = Uniform(0, 12);
    }
    window_.afterPresent = [this] { CheckPresent(); };
    window_.onProcess = [this] { OnProcess(); };
  }

  // Plays the sequence to its end: "" when all went well, else what broke.
  std::string Play() {
    try {
      while (!closed_) {
        Require(++idleClicks_ < 1000, "the sequence never ended");
        Press(NextButton());
      }
      Require(!core_.Running, "Running is set after the window closed");
    } catch (const Broken& broken) {
      std::ostringstream out;
      out << "seed " << seed_ << ", frame " << shown_ << ", last click " << ButtonName(lastClick_)
          << ": " << broken.what;
      return out.str();
    }
    return "";
  }

  const ScriptedWindow& Window() const { return window_; }
  const Tally& Counts() const { return tally_; }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  void Require(bool ok, const char* what) const {
    if (!ok) throw Broken{what};
  }

  Button NextButton() {
    // Past its budget the user quits, by EXIT or the close box.
    if (framesShown_ >= frameBudget_) return Uniform(0, 1) ? Button::Exit : Button::CloseBox;
    return kButtons[Uniform(0, 4)];
  }

  // The run loop's event processing: a frame's own, right after its present,
  // or a poll of the paused wait. Sometimes one click, sometimes several.
  void OnProcess() {
    Require(++processCalls_ < 100000, "stuck: the run loop never ends");
    const auto& log = window_.log;
    const bool poll = log.size() >= 2 && log[log.size() - 2].kind != Event::Present;
    Require(!poll || waiting_, "the run waits with no Step pressed");
    if (framesShown_ >= frameBudget_ || std::bernoulli_distribution(clickChance_)(rng_)) {
      const int clicks = Uniform(1, 3);
      tally_.batches += clicks > 1;
      tally_.clicksInPause += poll ? clicks : 0;
      for (int c = 0; c < clicks; ++c) Press(NextButton());
    }
    // What the loop does next, by the flags as the clicks left them: after a
    // frame a pending Step starts a wait; a wait lasts until Step or a stop.
    if (!poll && step_) {
      step_ = false;
      waiting_ = !stop_;
    } else if (poll) {
      waiting_ = !step_ && !stop_;
    }
  }

  void Press(Button b) {
    lastClick_ = b;
    switch (b) {
      case Button::Start: {
        const bool nested = core_.Running;
        const int presents = window_.presents;
        if (nested) {
          ++tally_.nestedStarts;
        } else {
          inRun_ = true;
          frame_ = 0;
          step_ = stop_ = waiting_ = false;
        }
        window_.PressNow(b);
        if (nested) {
          Require(window_.presents == presents, "a Start during a run showed frames");
          Require(core_.Running, "a Start during a run ended the run");
          return;
        }
        inRun_ = false;
        Require(!core_.Running, "Running is still set after the run returned");
        Require(frame_ == FramesPerRun || stop_,
                "the run ended before frame 511 without EXIT or the close box");
        tally_.wholeRuns += frame_ == FramesPerRun;
        return;
      }
      case Button::ShowPattern:
        sheet_ = true;
        tally_.sheetsInRun += inRun_;
        window_.PressNow(b);
        sheet_ = false;
        return;
      case Button::Exit:
      case Button::CloseBox:
        window_.PressNow(b);
        closed_ = true;
        stop_ = true;
        tally_.stopsInRun += inRun_;
        return;
      case Button::Step:
        window_.PressNow(b);
        step_ = !step_;
        return;
    }
  }

  void CheckPresent() {
    const framework::TBitmap& picture = *core_.FrameBitmap;
    if (sheet_) {
      Require(std::memcmp(picture.ScanLine(0), ReferenceSheet().ScanLine(0), 126 * RowBytes) == 0,
              "the sheet shows wrong rows");
      return;
    }
    shown_ = frame_;
    Require(inRun_, "a frame was shown outside a run");
    Require(!stop_, "a frame was shown after EXIT or the close box");
    Require(!waiting_, "a frame was shown while the run was paused");
    Require(frame_ < FramesPerRun, "a run showed more than 512 frames");
    Require(window_.log.back().value == ReferenceFrameHashes()[frame_],
            "the picture is not the frame of its number");
    const int k = StackHeight(frame_);
    for (int j = 0; j < PictureHeight; ++j) {
      Require(core_.RowMap[j] <= 9, "a RowMap entry is out of 0..9");
      if (j % 2 == 0 && j >= 2 * std::max(k, 0))
        Require(core_.RowMap[j] == 0, "an even RowMap entry above the stack is not blank");
    }
    ++frame_;
    ++framesShown_;
  }

  std::uint32_t seed_;
  std::mt19937 rng_;
  OwnedCore& core_;
  ScriptedWindow window_{core_, {}};
  double clickChance_ = 0;
  int frameBudget_ = 0;

  bool inRun_ = false;
  bool sheet_ = false;
  bool closed_ = false;
  // The run flags as the clicks so far should have set them, and whether
  // the loop should now be waiting.
  bool step_ = false;
  bool stop_ = false;
  bool waiting_ = false;
  int frame_ = 0;   // frame number the run shows next
  int shown_ = -1;  // frame number shown last
  int framesShown_ = 0;
  int processCalls_ = 0;
  int idleClicks_ = 0;
  Button lastClick_ = Button::Start;
  Tally tally_;
};

TEST(ClickStorm, TenThousandSequencesShowOnlyTheRightFramesAndEndIdle) {
  OwnedCore core;
  Tally total;
  for (std::uint32_t seed = 1; seed <= 10000; ++seed) {
    ClickStorm storm(core, seed);
    const std::string broken = storm.Play();
    ASSERT_TRUE(broken.empty()) << broken;
    const Tally& t = storm.Counts();
    total.clicksInPause += t.clicksInPause;
    total.batches += t.batches;
    total.nestedStarts += t.nestedStarts;
    total.sheetsInRun += t.sheetsInRun;
    total.stopsInRun += t.stopsInRun;
    total.wholeRuns += t.wholeRuns;
  }
  EXPECT_GT(total.clicksInPause, 0);
  EXPECT_GT(total.batches, 0);
  EXPECT_GT(total.nestedStarts, 0);
  EXPECT_GT(total.sheetsInRun, 0);
  EXPECT_GT(total.stopsInRun, 0);
  EXPECT_GT(total.wholeRuns, 0);
}

TEST(ClickStorm, ASeedReplaysItsSequence) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    OwnedCore a;
    ClickStorm first(a, seed);
    ASSERT_EQ(first.Play(), "");
    OwnedCore b;
    ClickStorm second(b, seed);
    ASSERT_EQ(second.Play(), "");
    ASSERT_EQ(testing::FirstDifference(first.Window().log, second.Window().log), -1)
        << "seed " << seed << ", event index";
  }
}

}  // namespace
}  // namespace tumbrix
