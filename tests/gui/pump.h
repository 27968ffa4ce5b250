// Waiting on a window: every test that waits for the window system to do
// something waits here, handling its events until what it waits for holds.
#pragma once

#include <chrono>
#include <functional>

namespace tumbrix::testing {

// Handles the window system's events until `done` holds; false when the
// bound runs out first. The bound is generous: only a failure meets it.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::seconds bound = std::chrono::seconds(30));

}  // namespace tumbrix::testing
