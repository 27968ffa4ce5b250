// After its first frame a run allocates nothing per frame of its own: not in
// the frame step, not in drawing the picture into the window's surface, not
// in dispatching events or pacing. Counting stops as the last frame's pacing
// sleep begins: the run's end, which the picture's description tells, is no
// frame. The window stays hidden, so nothing is painted on screen: a shown
// window on X is counted by tests/qt, with every malloc of the toolkit and the
// X library, and by bench/present_bench.
#include <gtest/gtest.h>

#include <optional>

#include "app/TumbrixUnit.h"
#include "framework/test_probe.h"
#include "support/alloc_count/alloc_counter.h"

namespace tumbrix::testing {
namespace {

using framework::Application;
using framework::TestProbe;

TEST(RunAllocations, NoneAfterTheFirstFrame) {
  Application->DestroyForms();
  Application->CreateForm(Form1);
  int draws = 0;
  std::optional<AllocationCounter> counter;
  std::optional<std::size_t> allocations;
  Form1->Canvas()->OnDraw = [&](framework::TObject*) {
    if (++draws == 1) counter.emplace();
  };
  TestProbe::OnSleep([&](unsigned ms) {
    if (ms == FrameSleepMs && draws == FramesPerRun && counter) allocations = counter->Count();
  });
  TestProbe::PostClick(*Form1->Button1);
  // The click's handler plays the whole run inside this call.
  Application->ProcessMessages();
  TestProbe::OnSleep(nullptr);
  counter.reset();

  EXPECT_EQ(draws, FramesPerRun);
  ASSERT_TRUE(allocations) << "the last frame was never paced";
  EXPECT_FALSE(TumbrixState().Running);
  EXPECT_EQ(*allocations, 0u) << "allocations in frames 2 to " << FramesPerRun;
  Application->DestroyForms();
}

}  // namespace
}  // namespace tumbrix::testing
