// A user clicking at random: every button and the close box, while idle, inside
// a run's event processing, inside a pause, several in one batch. Whatever the
// order, each frame shown is the frame of its number, no run nests in another
// and every sequence ends with Running cleared. Sequences replay from a seed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/storm.h"

namespace tumbrix {
namespace {

using testing::Button;
using testing::Event;
using testing::OwnedCore;
using testing::ScriptedWindow;
using testing::StormModel;
using testing::StormTally;

constexpr Button kButtons[] = {Button::Start, Button::Step, Button::Exit, Button::ShowPattern,
                               Button::CloseBox};

// The first broken rule of a sequence. Thrown from inside the run loop, it
// ends the sequence there.
struct Broken {
  std::string what;
};

class ClickStorm {
 public:
  // The bank never changes once built, so sequences share one; the rest of a
  // new window's state is reset here.
  ClickStorm(OwnedCore& core, std::uint32_t seed)
      : rng_(seed),
        core_(core),
        model_(seed, false, [](const std::string& what) { throw Broken{what}; }) {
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
    window_.afterPresent = [this] {
      framesShown_ +=
          model_.Shown(*core_.FrameBitmap, window_.log.back().value, core_.RowMap, waiting_);
    };
    window_.onProcess = [this] { OnProcess(); };
  }

  // Plays the sequence to its end: "" when all went well, else what broke.
  std::string Play() {
    try {
      while (!closed_) {
        model_.Require(++idleClicks_ < 1000, "the sequence never ended");
        Press(NextButton());
      }
      model_.Require(!core_.Running, "Running is set after the window closed");
    } catch (const Broken& broken) {
      return broken.what;
    }
    return "";
  }

  const ScriptedWindow& Window() const { return window_; }
  const StormTally& Counts() const { return model_.Tally(); }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  Button NextButton() {
    // Past its budget the user quits, by EXIT or the close box.
    if (framesShown_ >= frameBudget_) return Uniform(0, 1) ? Button::Exit : Button::CloseBox;
    return kButtons[Uniform(0, 4)];
  }

  // The run loop's event processing: a frame's own, right after its present,
  // or a poll of the paused wait. Sometimes one click, sometimes several.
  void OnProcess() {
    model_.Require(++processCalls_ < 100000, "stuck: the run loop never ends");
    const auto& log = window_.log;
    const bool poll = log.size() >= 2 && log[log.size() - 2].kind != Event::Present;
    model_.Require(!poll || waiting_, "the run waits with no Step pressed");
    if (framesShown_ >= frameBudget_ || std::bernoulli_distribution(clickChance_)(rng_)) {
      const int clicks = Uniform(1, 3);
      model_.Tally().batches += clicks > 1;
      model_.Tally().clicksInPause += poll ? clicks : 0;
      for (int c = 0; c < clicks; ++c) Press(NextButton());
    }
    // What the loop does next, by the flags as the clicks left them: after a
    // frame a pending Step starts a wait; a wait lasts until Step or a stop.
    const bool stop = model_.StopInRun();
    if (!poll && step_) {
      step_ = false;
      waiting_ = !stop;
    } else if (poll) {
      waiting_ = !step_ && !stop;
    }
  }

  void Press(Button b) {
    model_.Clicked(b);
    switch (b) {
      case Button::Start: {
        const StormModel::Start start = model_.StartBegins(core_.Running);
        if (!start.nested) step_ = waiting_ = false;
        window_.PressNow(b);
        model_.StartEnds(start, core_.Running);
        return;
      }
      case Button::ShowPattern:
        model_.SheetBegins();
        window_.PressNow(b);
        model_.SheetEnds();
        return;
      case Button::Exit:
      case Button::CloseBox:
        window_.PressNow(b);
        closed_ = true;
        model_.Stopped();
        return;
      case Button::Step:
        window_.PressNow(b);
        step_ = !step_;
        return;
    }
  }

  std::mt19937 rng_;
  OwnedCore& core_;
  StormModel model_;
  ScriptedWindow window_{core_, {}};
  double clickChance_ = 0;
  int frameBudget_ = 0;

  bool closed_ = false;
  // The Step flag as the clicks so far should have set it, and whether the
  // loop should now be waiting.
  bool step_ = false;
  bool waiting_ = false;
  int framesShown_ = 0;
  int processCalls_ = 0;
  int idleClicks_ = 0;
};

TEST(ClickStorm, TenThousandSequencesShowOnlyTheRightFramesAndEndIdle) {
  OwnedCore core;
  StormTally total;
  for (std::uint32_t seed = 1; seed <= 10000; ++seed) {
    ClickStorm storm(core, seed);
    const std::string broken = storm.Play();
    ASSERT_TRUE(broken.empty()) << broken;
    total += storm.Counts();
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
