// Waiting on a window: every test that waits for the window system to do
// something waits here, handling its events until what it waits for holds.
#pragma once

#include <chrono>
#include <functional>

namespace tumbrix::testing {

// Handles the window system's events until `done` holds, blocked on the
// window system's queue between looks; false when the bound runs out first.
// The bound is generous: only a failure meets it. `done` is looked at again
// after every event: where another thread of the test makes it hold, that
// thread calls TestProbe::Wake().
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::seconds bound = std::chrono::seconds(30));

}  // namespace tumbrix::testing
