/*
 * Stands in for the main window in tests: the core's calls are appended to a log, and scripted
 * clicks are fed back into the core from inside ProcessPendingEvents. Present moves the script's
 * clock on by raising presents and restarting the count of event processings, and each Press is
 * matched against those two numbers. A Start click calls Run with this same window, so these
 * methods can be entered again before the click returns.
 */
#include "support/scripted_window.h"

#include <algorithm>
#include <string_view>

namespace tumbrix::testing {

const char* ButtonName(Button b) {
  switch (b) {
    case Button::Start:
      return "Start";
    case Button::Step:
      return "Step";
    case Button::Exit:
      return "EXIT";
    case Button::ShowPattern:
      return "Show Pattern";
    case Button::CloseBox:
      return "the close box";
  }
  return "?";
}

// When one log is the start of the other, the answer is the shorter length: logs of 5 and 7 events
// that agree on the first 5 give 5.
long FirstDifference(const std::vector<Event>& a, const std::vector<Event>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t e = 0; e < n; ++e) {
    if (a[e].kind != b[e].kind || a[e].value != b[e].value || a[e].text != b[e].text ||
        a[e].at.x != b[e].at.x || a[e].at.y != b[e].at.y) {
      return static_cast<long>(e);
    }
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

ScriptedWindow::ScriptedWindow(OwnedCore& c, std::vector<Press> s) : core(c), script(std::move(s)) {
  // Reserved up front so logging never allocates inside a measured run.
  log.reserve(1 << 12);
  states.reserve(1 << 10);
}

void ScriptedWindow::Present() {
  ++presents;
  processCallsSincePresent = 0;
  // The picture is hashed at once, as later frames are drawn into the same bitmap. The counters
  // are already updated when afterPresent runs.
  log.push_back({Event::Present, PictureHash(*core.FrameBitmap), {}, {}});
  if (afterPresent) afterPresent();
}

void ScriptedWindow::ProcessPendingEvents() {
  log.push_back({Event::Process, 0, {}, {}});
  // Both numbers are fixed before any press, since a Start may present and process events of its
  // own inside the loop. The remaining presses are still matched against this call's moment. A
  // press of {10, 3} comes in the fourth processing after the tenth present.
  const int call = processCallsSincePresent++;
  const int at = presents;
  for (const Press& press : script)
    if (press.presents == at && press.processCall == call) PressNow(press.button);
  if (onProcess) onProcess();
}

void ScriptedWindow::Sleep(unsigned ms) { log.push_back({Event::Sleep, ms, {}, {}}); }

void ScriptedWindow::SetFontColor(framework::TColor color) {
  log.push_back({Event::FontColor, color, {}, {}});
}

void ScriptedWindow::SetFontName(std::string_view name) {
  log.push_back({Event::FontName, 0, std::string(name), {}});
}

void ScriptedWindow::SetFontSize(int points) {
  log.push_back({Event::FontSize, static_cast<std::uint64_t>(points), {}, {}});
}

void ScriptedWindow::TextOut(framework::TPoint at, std::string_view text) {
  log.push_back({Event::Text, 0, std::string(text), at});
}

void ScriptedWindow::RunStateChanged(RunState state, int shown) {
  states.emplace_back(state, shown);
}

void ScriptedWindow::PressNow(Button button) {
  switch (button) {
    case Button::Start:
      Run(core.state, *this);
      break;
    case Button::Step:
      ToggleStep(core.state);
      break;
    case Button::Exit:
    case Button::CloseBox:
      // Only asks the core to stop; closed records the click for the test, whether or not a run
      // was under way.
      RequestStop(core.state);
      closed = true;
      break;
    case Button::ShowPattern:
      ShowSheet(core.state, *this);
      break;
  }
}

// For Present events value is the picture's hash, so this tells how often one picture was shown.
// FontName and Text events log 0 and differ only in text and place.
int ScriptedWindow::Count(Event::Kind kind, std::uint64_t value) const {
  int n = 0;
  for (const Event& e : log) n += e.kind == kind && e.value == value;
  return n;
}

int ScriptedWindow::Count(Event::Kind kind) const {
  int n = 0;
  for (const Event& e : log) n += e.kind == kind;
  return n;
}

}  // namespace tumbrix::testing
