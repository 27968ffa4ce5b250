#include "support/press_cases.h"

#include <algorithm>

#include "core/drop_run.h"
#include "support/reference.h"

namespace tumbrix::testing {

const std::vector<PressCase> kPressCases = {
    {"WholeRun", {{0, 0, Button::Start}}, FramesPerRun, {}, false},
    // Step in frame 9's events pauses the run; three Steps, each in the wait's
    // third poll, give frames 10, 11 and 12; EXIT in the next wait's second
    // poll ends the run on frame 12.
    {"StepThenSingleStepsThenExitInTheWait",
     {{0, 0, Button::Start},
      {10, 0, Button::Step},
      {10, 3, Button::Step},
      {11, 3, Button::Step},
      {12, 3, Button::Step},
      {13, 2, Button::Exit}},
     13,
     {10, 11, 12, 13},
     true},
    // Step in frame 4's events pauses the run; a Step in the wait gives frame
    // 5, and a second Step in frame 5's events takes the pause back: the run
    // plays on to its end.
    {"SecondStepDuringASingleFrameResumesTheRun",
     {{0, 0, Button::Start}, {5, 0, Button::Step}, {5, 1, Button::Step}, {6, 0, Button::Step}},
     FramesPerRun,
     {5},
     false},
    {"ExitInTheWaitEndsWithoutAnotherFrame",
     {{0, 0, Button::Start}, {3, 0, Button::Step}, {3, 2, Button::Exit}},
     3,
     {3},
     true},
    // The frame on screen still has its events and its sleep.
    {"ExitDuringARunFinishesTheCurrentFrame",
     {{0, 0, Button::Start}, {100, 0, Button::Exit}},
     100,
     {},
     true},
    {"CloseBoxDuringARunEndsItAsExitDoes",
     {{0, 0, Button::Start}, {50, 0, Button::CloseBox}},
     50,
     {},
     true},
    {"ExitWhileIdle", {{0, 0, Button::Exit}}, 0, {}, true},
    {"SecondStartDuringARunDoesNothing",
     {{0, 0, Button::Start}, {7, 0, Button::Start}, {8, 0, Button::Start}},
     FramesPerRun,
     {},
     false},
};

std::string FramesBroken(const PressCase& c, const std::vector<std::uint64_t>& shown) {
  const std::string name = c.name;
  const int n = static_cast<int>(std::min<std::size_t>(shown.size(), c.frames));
  for (int i = 0; i < n; ++i) {
    if (shown[i] != ReferenceFrameHashes()[i]) {
      return name + ": picture " + std::to_string(i) + " is not frame " + std::to_string(i);
    }
  }
  if (static_cast<int>(shown.size()) != c.frames) {
    return name + ": " + std::to_string(shown.size()) + " pictures shown, not frames 0 to " +
           std::to_string(c.frames - 1);
  }
  return "";
}

}  // namespace tumbrix::testing
