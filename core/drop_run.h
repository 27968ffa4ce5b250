// The drop animation: the pure frame step and the run loop that plays it.
#pragma once

#include "core/pattern_bank.h"

namespace tumbrix {

constexpr int FramesPerRun = 512;
constexpr unsigned FrameSleepMs = 5;
constexpr unsigned PausePollMs = 100;

// What the run loop needs from the window, like a game engine's platform layer.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  // Draws FrameBitmap at PictureOrigin.
  virtual void Present() = 0;
  // Dispatches every queued window event; button handlers run in here.
  virtual void ProcessPendingEvents() = 0;
  virtual void Sleep(unsigned ms) = 0;
};

// Height of the stack of finished rows at frame i; -1 before the first lands.
int StackHeight(int i);

// Updates RowMap for frame i and writes all 128 rows of FrameBitmap.
void FrameStep(int i, std::uint8_t* RowMap, const RowPattern (&Ptn)[10],
               const RowPattern (&TumbrixPtn)[8], framework::TBitmap& FrameBitmap);

// The Start button: plays one run of 512 frames, or returns at once when a
// run is already in progress.
void Run(const CoreState& s, RunWindow& window);
// The Step button.
void ToggleStep(const CoreState& s);
// The EXIT button.
void RequestStop(const CoreState& s);

}  // namespace tumbrix
