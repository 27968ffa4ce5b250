// The real main window, created as the program creates it, with helpers to
// drive it through queued clicks and to compare what it shows.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/TumbrixUnit.h"
#include "framework/test_probe.h"
#include "gui/pump.h"
#include "support/core_fixture.h"
#include "support/picture.h"
#include "support/reference.h"
#include "support/scripted_window.h"

// For tests whose user clicks from a thread of its own: a page built without
// threads has only its one (the browser tests click the page from outside).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define TUMBRIX_SKIP_WITHOUT_THREADS() \
  GTEST_SKIP() << "built without threads: this test's user clicks from a thread of its own"
#else
#define TUMBRIX_SKIP_WITHOUT_THREADS() static_cast<void>(0)
#endif

namespace tumbrix::testing {

using framework::TestProbe;

// Whether the window system draws "Terminal" with a raster face of its own
// rather than the framework's bitmap face: only Windows may have one.
bool SystemHasRasterTerminal();

// Queues a click on the form's button, or its close box, as the window system
// would; safe from any thread.
void PostPress(TForm1& form, Button button);

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `action` at the start of the draw that presents frame n (0-based
  // count of draws), on the UI thread.
  void AtDraw(int n, std::function<void()> action);
  // From another thread: waits until the run is paused after its n-th draw
  // (it polls for the next Step after drawing it). False if it drew past
  // that without pausing, or never got there within the generous timeout.
  bool WaitForPauseAfter(int n) const;

  std::atomic<int> draws{0};
  // The draw count at the run's latest poll for Step while paused.
  std::atomic<int> pausedAfterDraws{-1};
  // The draw count at each pause, once a pause.
  std::vector<int> waitsAfter;
  std::vector<std::uint64_t> drawnHashes;
  std::vector<std::string> reported;
  std::vector<std::pair<int, std::function<void()>>> drawActions;

 private:
  // Tells WaitForPauseAfter's thread that draws or pausedAfterDraws changed.
  void Changed();
  mutable std::mutex changeMutex_;
  mutable std::condition_variable changed_;
};

}  // namespace tumbrix::testing
