// Presenting a frame and dispatching the events it causes, on the real main
// window and the platform QT_QPA_PLATFORM names. Each frame is paced as a run
// paces it, so the paint meets caches as a run leaves them. The CPU time is
// the whole process's (the X connection's reader thread included); the cost
// of presenting is a presenting frame's CPU time less an idle frame's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "app/TumbrixUnit.h"
#include "support/alloc_count/heap_count.h"

namespace {

using namespace tumbrix;

// Presents the frame or not, then dispatches what is pending.
void Present(bool present) {
  if (present) Form1->Canvas()->Draw(PictureOrigin.x, PictureOrigin.y, *TumbrixState().FrameBitmap);
  framework::Application->ProcessMessages();
}

// One frame of a run, the frame step included; presenting or not.
void BM_Frame(benchmark::State& state, bool present) {
  const CoreState& s = TumbrixState();
  std::memset(s.RowMap, 0, RowMapSize);
  int i = 0;
  long counted = 0;
  long countedFrames = 0;
  for (auto _ : state) {
    FrameStep(i, s.RowMap, s.Ptn, s.TumbrixPtn, *s.FrameBitmap);
    // The first frame of a repetition may build what later frames reuse.
    if (i == 0) {
      Present(present);
    } else {
      const HeapCount heap;
      Present(present);
      counted += heap.Allocations();
      ++countedFrames;
    }
    framework::Sleep(FrameSleepMs);
    i = (i + 1) % FramesPerRun;
  }
  state.counters["allocs_per_frame"] =
      countedFrames > 0 ? static_cast<double>(counted) / static_cast<double>(countedFrames) : 0.0;
}
BENCHMARK_CAPTURE(BM_Frame, present, true)
    ->Iterations(FramesPerRun)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, idle, false)
    ->Iterations(FramesPerRun)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  benchmark::AddCustomContext("qt_qpa_platform", platform ? platform : "default");

  framework::TApplication application;
  application.Initialize();
  application.CreateForm(Form1);
  Form1->Show();
  // Mapped and painted once before anything is measured.
  for (int k = 0; k < 40; ++k) {
    application.ProcessMessages();
    framework::Sleep(FrameSleepMs);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  application.DestroyForms();
  return 0;
}
