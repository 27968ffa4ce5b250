/*
 * Checks how a run builds its 512 pictures and how the run loop paces them. The FrameStep tests
 * play frames straight into a core's bitmap and compare it row by row, by pattern name, with a
 * table and a closed form. The RunLoop tests mostly drive Run through a scripted window that logs
 * presents, event processing and sleeps and makes presses at set points; the log is then held
 * against reference frame hashes. Frames count from 0 but presents from 1, so frame 20 is the 21st
 * present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/alloc_count/alloc_counter.h"
#include "support/press_cases.h"
#include "support/scripted_window.h"

namespace tumbrix {
namespace {

using testing::AllocationCounter;
using testing::Button;
using testing::Event;
using testing::FramesBroken;
using testing::kPressCases;
using testing::OwnedCore;
using testing::P;
using testing::PlayFrames;
using testing::Press;
using testing::PressCase;
using testing::ReferenceFrameHashes;
using testing::ScriptedWindow;
using testing::T;

// The frames worth knowing by heart, row by row.
struct FrameCase {
  int frame;
  // Names the pattern that a picture row must hold. The name goes through Canonical because
  // TumbrixPtn[0] has the same bytes as Ptn[1], and TumbrixPtn[7] the same as Ptn[9].
  std::function<std::string(int row)> expected;
};

// These are the turning points: the first two frames, the last before anything lands (62), the
// first and last of row 126's seven landing frames (63 and 69), the move up to row 124 (70), and
// the run's end.
const FrameCase kFrameCases[] = {
    {0, [](int r) { return r == 0 ? P(1) : P(0); }},
    {1, [](int r) { return r == 0   ? P(2)
                           : r == 2 ? P(1)
                                    : P(0); }},
    {62, [](int r) { return r >= 125 || r % 2 ? P(0) : P((62 - r / 2) % 8 + 1); }},
    {63,
     [](int r) { return r == 126            ? T(0)
                        : r == 127 || r % 2 ? P(0)
                                            : P((63 - r / 2) % 8 + 1); }},
    {69,
     [](int r) { return r == 126            ? T(6)
                        : r == 127 || r % 2 ? P(0)
                                            : P((69 - r / 2) % 8 + 1); }},
    {70,
     [](int r) {
       if (r == 127 || r % 2) return P(0);
       if (r == 126) return P(9);
       if (r == 124) return T(0);
       return P((70 - r / 2) % 8 + 1);
     }},
    {504, [](int r) { return r == 0  ? T(0)
                             : r % 2 ? P(0)
                                     : P(9); }},
    {507, [](int r) { return r == 0  ? T(3)
                             : r % 2 ? P(0)
                                     : P(9); }},
    {510, [](int r) { return r == 0  ? T(6)
                             : r % 2 ? P(0)
                                     : P(9); }},
    {511, [](int r) { return r % 2 ? P(0) : P(9); }},
};

TEST(FrameStep, KnownFramesRowByRow) {
  for (const FrameCase& fc : kFrameCases) {
    OwnedCore c;
    // The argument is the last frame played, so 0 plays one frame; the earlier ones are needed
    // because the row map carries state between frames.
    PlayFrames(c, fc.frame);
    for (int r = 0; r < PictureHeight; ++r)
      ASSERT_EQ(c.NameOfRow(r), c.Canonical(fc.expected(r)))
          << "frame " << fc.frame << " row " << r;
  }
}

TEST(FrameStep, StackHeights) {
  // From frame 63 on the height grows by one every seven frames: 69 gives 6 / 7 = 0 and 70 gives 7
  // / 7 = 1. Before that it is -1, as nothing has landed.
  const std::pair<int, int> cases[] = {{0, -1}, {62, -1},  {63, 0},   {69, 0},   {70, 1},  {76, 1},
                                       {77, 2}, {503, 62}, {504, 63}, {510, 63}, {511, 64}};
  for (auto [frame, k] : cases) EXPECT_EQ(StackHeight(frame), k) << "frame " << frame;
}

// Every frame of a run against a closed form of the picture: the stack at the
// bottom, the landing row on top of it and entering rows falling two rows a frame.
TEST(FrameStep, EveryFrameMatchesTheFallingRowsModel) {
  OwnedCore c;
  for (int i = 0; i < FramesPerRun; ++i) {
    FrameStep(i, c.RowMap, c.Ptn, c.TumbrixPtn, *c.FrameBitmap);
    const int k = StackHeight(i);
    // Height 0 lands on row 126 and height 63 on row 0. Height 64 gives -2, above the picture, so
    // every even row counts as stacked; height -1 gives 128, below it, so none does.
    const int landing = k >= 0 ? 126 - 2 * k : PictureHeight;
    for (int r = 0; r < PictureHeight; ++r) {
      std::string expected;
      if (r == landing) {
        expected = T(i % 7);
      } else if (r % 2) {
        expected = P(0);
      } else if (r > landing) {
        expected = P(9);
      } else {
        // A falling row r entered at the top r / 2 frames ago, and that frame's number picks its
        // pattern: on frame 70, row 10 entered on frame 65 and shows Ptn[65 % 8 + 1], which is
        // Ptn[2]. A negative number means nothing has fallen this far yet.
        expected = i - r / 2 >= 0 ? P((i - r / 2) % 8 + 1) : P(0);
      }
      ASSERT_EQ(c.NameOfRow(r), c.Canonical(expected)) << "frame " << i << " row " << r;
    }
    ASSERT_EQ(testing::RowMapBroken(c.RowMap, i), "") << "frame " << i;
  }
}

TEST(FrameStep, AllocatesNothing) {
  OwnedCore c;
  AllocationCounter counter;
  PlayFrames(c, FramesPerRun - 1);
  EXPECT_EQ(counter.Count(), 0u);
}

std::vector<std::uint64_t> Presented(const ScriptedWindow& w) {
  std::vector<std::uint64_t> out;
  for (const Event& e : w.log)
    if (e.kind == Event::Present) out.push_back(e.value);
  return out;
}

TEST(RunLoop, FreeRunPlaysEveryFrameOnce) {
  OwnedCore c;
  ScriptedWindow w(c, {});
  {
    // Armed for the run alone, after the core and window are built. The window logs its events
    // meanwhile, so its log must not allocate either.
    AllocationCounter counter;
    tumbrix::Run(c.state, w);
    EXPECT_EQ(counter.Count(), 0u) << "the run loop allocated";
  }
  EXPECT_EQ(Presented(w), ReferenceFrameHashes());
  EXPECT_EQ(w.Count(Event::Sleep, FrameSleepMs), 512);
  EXPECT_EQ(w.Count(Event::Sleep), 512);
  EXPECT_EQ(w.Count(Event::Process), 512);
  EXPECT_FALSE(c.Running);
  EXPECT_EQ(w.states, (std::vector<std::pair<RunState, int>>{{RunState::Running, 0},
                                                             {RunState::Ended, FramesPerRun}}));
  // Each frame: present, process events, sleep 5 ms.
  for (std::size_t e = 0; e + 2 < w.log.size(); e += 3) {
    ASSERT_EQ(w.log[e].kind, Event::Present) << "event " << e;
    ASSERT_EQ(w.log[e + 1].kind, Event::Process) << "event " << e + 1;
    ASSERT_EQ(w.log[e + 2].kind, Event::Sleep) << "event " << e + 2;
  }
}

// What a run must say of its state under the case's presses: it begins, it
// pauses at each wait for Step, it goes on at full speed when a frame after a
// wait is not followed by another, and it ends on its last frame. A Start
// during the run says nothing.
std::vector<std::pair<RunState, int>> StatesOf(const PressCase& c) {
  std::vector<std::pair<RunState, int>> states;
  if (std::none_of(c.presses.begin(), c.presses.end(),
                   [](const Press& p) { return p.button == Button::Start; }))
    return states;
  states.emplace_back(RunState::Running, 0);
  for (int after : c.waitsAfter) {
    states.emplace_back(RunState::Paused, after);
    // Waits after 21 and 22 in a run of 512 give Running 0, Paused 21, Paused 22, Running 23,
    // Ended 512. A run stopped inside its wait has c.frames equal to `after`, so it goes from
    // Paused straight to Ended.
    const bool waitsAgain =
        std::find(c.waitsAfter.begin(), c.waitsAfter.end(), after + 1) != c.waitsAfter.end();
    if (!waitsAgain && c.frames > after) states.emplace_back(RunState::Running, after + 1);
  }
  states.emplace_back(RunState::Ended, c.frames);
  return states;
}

// The run loop under the table's presses, on the scripted window: the presses
// while idle made in order, the others where the table puts them.
class RunLoopPresses : public ::testing::TestWithParam<PressCase> {};

TEST_P(RunLoopPresses, ShowTheirFrames) {
  const PressCase& c = GetParam();
  std::vector<Press> inRun;
  for (const Press& p : c.presses)
    if (p.presents > 0) inRun.push_back(p);
  OwnedCore core;
  // PressNow on Start plays the whole run before it returns, so the presses meant for the run are
  // handed over beforehand.
  ScriptedWindow w(core, inRun);
  for (const Press& p : c.presses)
    if (p.presents == 0) w.PressNow(p.button);

  EXPECT_EQ(FramesBroken(c, Presented(w)), "");
  // Each wait after its frame polls until the press that ends it, in its poll.
  std::vector<int> waitsAfter;
  std::vector<int> polls;
  int presents = 0;
  for (const Event& e : w.log) {
    if (e.kind == Event::Present) ++presents;
    // Only a sleep of PausePollMs marks a poll, and the presents so far tell the waits apart:
    // three such sleeps after the 21st present add 21 to waitsAfter and 3 to polls.
    if (e.kind != Event::Sleep || e.value != PausePollMs) continue;
    if (waitsAfter.empty() || waitsAfter.back() != presents) {
      waitsAfter.push_back(presents);
      polls.push_back(0);
    }
    ++polls.back();
  }
  EXPECT_EQ(waitsAfter, c.waitsAfter) << c.name;
  for (std::size_t k = 0; k < waitsAfter.size(); ++k) {
    // Process call 0 is the frame's own, so a press in call 3 falls in the third poll; the highest
    // call number at this wait is the number of polls expected.
    int lastPoll = 0;
    for (const Press& p : c.presses)
      if (p.presents == waitsAfter[k]) lastPoll = std::max(lastPoll, p.processCall);
    EXPECT_EQ(polls[k], lastPoll) << c.name << ": the wait after frame " << waitsAfter[k] - 1;
  }
  // Every frame shown, the last included, has its sleep, and the run ends on it.
  EXPECT_EQ(w.Count(Event::Sleep, FrameSleepMs), c.frames) << c.name;
  if (c.frames > 0) {
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.back().kind, Event::Sleep) << c.name;
    EXPECT_EQ(w.log.back().value, FrameSleepMs) << c.name;
  }
  EXPECT_EQ(w.closed, c.ends) << c.name;
  EXPECT_FALSE(core.Running) << c.name;
  EXPECT_EQ(w.states, StatesOf(c)) << c.name;
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RunLoopPresses, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunLoop, ShowPatternDuringARunIsCoveredByTheNextFrame) {
  OwnedCore c;
  // The press comes in frame 19's event processing, after 20 presents, so the sheet lands at index
  // 20. Frame 20 must then repaint everything the sheet left in the shared bitmap.
  ScriptedWindow w(c, {{20, 0, Button::ShowPattern}});
  tumbrix::Run(c.state, w);
  auto presented = Presented(w);
  ASSERT_EQ(presented.size(), 513u);
  const std::uint64_t sheet = presented[20];
  EXPECT_NE(sheet, ReferenceFrameHashes()[19]);
  EXPECT_NE(sheet, ReferenceFrameHashes()[20]);
  presented.erase(presented.begin() + 20);
  EXPECT_EQ(presented, ReferenceFrameHashes());
  EXPECT_EQ(w.Count(Event::Text), 18);
}

TEST(RunLoop, NewRunClearsRowMapAndFlags) {
  OwnedCore c;
  // Stopping after frame 299 leaves a row map with 33 full rows stacked and others still falling.
  ScriptedWindow first(c, {{300, 0, Button::Exit}});
  tumbrix::Run(c.state, first);
  c.StepFlag = true;  // Step pressed while idle only toggles the flag
  // A Step flag that survived would pause the run, and this empty script has no press to end the
  // wait.
  ScriptedWindow second(c, {});
  tumbrix::Run(c.state, second);
  EXPECT_EQ(Presented(second), ReferenceFrameHashes());
  EXPECT_EQ(second.Count(Event::Sleep, PausePollMs), 0);
}

TEST(RunLoop, RunsAreRepeatable) {
  OwnedCore c;
  ScriptedWindow first(c, {});
  tumbrix::Run(c.state, first);
  ScriptedWindow second(c, {});
  tumbrix::Run(c.state, second);
  OwnedCore fresh;
  ScriptedWindow third(fresh, {});
  tumbrix::Run(fresh.state, third);
  EXPECT_EQ(testing::FirstDifference(first.log, second.log), -1) << "second run, event index";
  EXPECT_EQ(testing::FirstDifference(first.log, third.log), -1) << "run on a new bank, event index";
}

TEST(RunLoop, StepWhileIdleOnlyTogglesTheFlag) {
  OwnedCore c;
  ToggleStep(c.state);
  EXPECT_TRUE(c.StepFlag);
  ToggleStep(c.state);
  EXPECT_FALSE(c.StepFlag);
  EXPECT_FALSE(c.Running);
}

TEST(RunLoop, AnExceptionInAFrameEndsTheRunAndStartWorksAgain) {
  struct Throwing : ScriptedWindow {
    using ScriptedWindow::ScriptedWindow;
    void ProcessPendingEvents() override {
      ScriptedWindow::ProcessPendingEvents();
      if (presents == 50 && armed) {
        armed = false;
        throw std::runtime_error("handler failed");
      }
    }
    bool armed = true;
  };
  OwnedCore c;
  Throwing w(c, {});
  EXPECT_THROW(tumbrix::Run(c.state, w), std::runtime_error);
  EXPECT_FALSE(c.Running);
  ASSERT_FALSE(w.states.empty());
  // The 50th present shows frame 49; the state carries the number of frames shown.
  EXPECT_EQ(w.states.back(), std::make_pair(RunState::Ended, 50))
      << "the run ends on the frame shown";
  ScriptedWindow again(c, {});
  tumbrix::Run(c.state, again);
  EXPECT_EQ(Presented(again), ReferenceFrameHashes());
}

}  // namespace
}  // namespace tumbrix
