// Clicks on the main window's buttons and the frames a run must show for
// them: one table, played by the core's run loop on the scripted window and
// by the real window through queued clicks.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/scripted_window.h"

namespace tumbrix::testing {

struct PressCase {
  const char* name;  // one word, as a test's name
  // In the order they arrive. A press with `presents` 0 comes while idle,
  // before any frame, and a Start among those comes last; any other arrives
  // in the run loop's event processing after that many frames: in the
  // frame's own (`processCall` 0) or in the n-th poll of the wait for Step.
  std::vector<Press> presses;
  // The run shows frames 0 to frames - 1, each once and in order.
  int frames;
  // After how many frames the run waits for Step, each wait once.
  std::vector<int> waitsAfter;
  // EXIT or the close box ends the program.
  bool ends;
};

// gtest names a case by its name in failure messages.
inline void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

extern const std::vector<PressCase> kPressCases;

// The first way the pictures shown, as picture hashes in order, break the
// case, naming the case and the frame; "" when they are the case's frames.
std::string FramesBroken(const PressCase& c, const std::vector<std::uint64_t>& shown);

}  // namespace tumbrix::testing
