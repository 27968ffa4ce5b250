#include "core/drop_run.h"

#include <cstring>

namespace tumbrix {

int StackHeight(int i) { return i < 63 ? -1 : (i - 63) / 7; }

void FrameStep(int i, std::uint8_t* RowMap, const RowPattern (&Ptn)[10],
               const RowPattern (&TumbrixPtn)[8], framework::TBitmap& FrameBitmap) {
  const int k = StackHeight(i);

  // Everything above the stack drops two rows; entries 126 and 127 keep
  // their values here, so even entries above the stack stay blank.
  if (k <= 0) {
    std::memmove(RowMap, RowMap + 2, 126);
  } else if (2 * (k + 1) < 128) {
    std::memmove(RowMap + 2 * k, RowMap + 2 * k + 2, static_cast<std::size_t>(126 - 2 * k));
  }

  RowMap[127] = static_cast<std::uint8_t>(i % 8 + 1);

  for (int j = 0; j < k; ++j) {
    RowMap[2 * j] = 0;
    RowMap[2 * j + 1] = 9;
  }

  for (int j = 0; j < PictureHeight; ++j) CopyRow(FrameBitmap, 127 - j, Ptn[RowMap[j]]);

  if (k >= 0 && 126 - 2 * k >= 0) CopyRow(FrameBitmap, 126 - 2 * k, TumbrixPtn[i % 7]);
}

void Run(const CoreState& s, Window& window) {
  if (s.Running) return;
  s.Running = true;
  s.StepFlag = false;
  s.StopFlag = false;
  // An exception out of a frame (a handler run from ProcessPendingEvents, say)
  // must not leave Running set, or Start would never play again.
  struct ClearRunning {
    bool& running;
    ~ClearRunning() { running = false; }
  } clearRunning{s.Running};
  std::memset(s.RowMap, 0, RowMapSize);

  int shown = 0;
  try {
    window.RunStateChanged(RunState::Running, shown);
    bool paused = false;
    for (int i = 0; i < FramesPerRun && !s.StopFlag; ++i) {
      FrameStep(i, s.RowMap, s.Ptn, s.TumbrixPtn, *s.FrameBitmap);
      window.Present();
      shown = i + 1;
      window.ProcessPendingEvents();
      if (s.StepFlag) {
        s.StepFlag = false;
        paused = true;
        window.RunStateChanged(RunState::Paused, shown);
        while (!s.StepFlag && !s.StopFlag) {
          window.ProcessPendingEvents();
          window.Sleep(PausePollMs);
        }
      } else if (paused) {
        // A second Step during a single step's frame took the pause back.
        paused = false;
        window.RunStateChanged(RunState::Running, shown);
      }
      window.Sleep(FrameSleepMs);
    }
  } catch (...) {
    window.RunStateChanged(RunState::Ended, shown);
    throw;
  }
  window.RunStateChanged(RunState::Ended, shown);
}

void ToggleStep(const CoreState& s) { s.StepFlag = !s.StepFlag; }

void RequestStop(const CoreState& s) { s.StopFlag = true; }

}  // namespace tumbrix
