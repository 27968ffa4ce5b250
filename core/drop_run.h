// The drop animation: the pure frame step and the run loop that plays it.
#pragma once

#include "core/pattern_bank.h"
#include "core/window.h"

namespace tumbrix {

constexpr int FramesPerRun = 512;
constexpr unsigned FrameSleepMs = 5;
constexpr unsigned PausePollMs = 100;

// Height of the stack of finished rows at frame i; -1 before the first lands.
int StackHeight(int i);

// Updates RowMap for frame i and writes all 128 rows of FrameBitmap.
void FrameStep(int i, std::uint8_t* RowMap, const RowPattern (&Ptn)[10],
               const RowPattern (&TumbrixPtn)[8], framework::TBitmap& FrameBitmap);

// The Start button: plays one run of 512 frames, or returns at once when a
// run is already in progress.
void Run(const CoreState& s, Window& window);
// The Step button.
void ToggleStep(const CoreState& s);
// The EXIT button.
void RequestStop(const CoreState& s);

}  // namespace tumbrix
