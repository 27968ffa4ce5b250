// A whole run of the real main window, started as a user starts it, against
// the pacing alone: wall time against 512 bare sleeps of 5 ms, and CPU time
// against the same window left idle for as many frames (its events handled at
// the run's pace, nothing drawn). Repetitions alternate the three, so drift
// in the machine's load falls on all of them; every repetition is printed as
//   <name> <value>...
// lines for run.sh, which takes their minimum, median and maximum.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/TumbrixUnit.h"
#include "framework/test_probe.h"

namespace {

using framework::Application;
using tumbrix::FrameSleepMs;
using tumbrix::FramesPerRun;

struct Cost {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds, every thread of the process
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Body>
Cost Measure(Body body) {
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = ProcessCpuSeconds();
  body();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
          ProcessCpuSeconds() - cpu0};
}

void Print(const char* name, const std::vector<double>& values) {
  std::printf("%s", name);
  for (double v : values) std::printf(" %.4f", v);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  framework::TApplication application;
  application.Initialize();
  application.CreateForm(Form1);
  int draws = 0;
  Form1->Canvas()->OnDraw = [&](framework::TObject*) { ++draws; };
  Form1->Show();
  for (int k = 0; k < 40; ++k) {
    application.ProcessMessages();
    framework::Sleep(FrameSleepMs);
  }

  std::vector<double> bareWall, idleCpu, runWall, runCpu;
  for (int r = 0; r < repetitions; ++r) {
    bareWall.push_back(Measure([] {
                         for (int i = 0; i < FramesPerRun; ++i) framework::Sleep(FrameSleepMs);
                       }).wall);
    idleCpu.push_back(Measure([&] {
                        for (int i = 0; i < FramesPerRun; ++i) {
                          application.ProcessMessages();
                          framework::Sleep(FrameSleepMs);
                        }
                      }).cpu);
    draws = 0;
    const Cost run = Measure([&] {
      framework::TestProbe::PostClick(*Form1->Button1);
      // The click's handler plays the whole run inside this call.
      application.ProcessMessages();
      while (TumbrixState().Running) application.ProcessMessages();
    });
    if (draws != FramesPerRun) {
      std::fprintf(stderr, "free_run_bench: the run drew %d frames, not %d\n", draws, FramesPerRun);
      return 1;
    }
    runWall.push_back(run.wall);
    runCpu.push_back(run.cpu);
  }
  application.DestroyForms();

  std::vector<double> extraCpu;
  for (std::size_t r = 0; r < runCpu.size(); ++r) extraCpu.push_back(runCpu[r] - idleCpu[r]);
  Print("bare_wall_s", bareWall);
  Print("run_wall_s", runWall);
  Print("idle_cpu_s", idleCpu);
  Print("run_cpu_s", runCpu);
  Print("run_extra_cpu_s", extraCpu);
  return 0;
}
