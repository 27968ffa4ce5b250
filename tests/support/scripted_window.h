// A window double for the run loop and the sheet: it logs what the core asks
// of the window and presses buttons at scripted moments, the way a user's
// clicks arrive inside the run loop's event processing.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/drop_run.h"
#include "core/pattern_sheet.h"
#include "support/core_fixture.h"
#include "support/picture.h"
#include "support/reference.h"

namespace tumbrix {

// gtest names a state by its name in failure messages.
inline void PrintTo(RunState state, std::ostream* out) {
  *out << (state == RunState::Running ? "Running" : state == RunState::Paused ? "Paused" : "Ended");
}

}  // namespace tumbrix

namespace tumbrix::testing {

// CloseBox is the title bar's close box, which the window wires like EXIT.
enum class Button { Start, Step, Exit, ShowPattern, CloseBox };

// The button as a failure message names it.
const char* ButtonName(Button button);

// Press `button` during the `processCall`-th event processing (0-based)
// after the `presents`-th present (1-based; 0 means before any present).
struct Press {
  int presents;
  int processCall;
  Button button;
};

struct Event {
  enum Kind { Present, Process, Sleep, FontColor, FontName, FontSize, Text } kind;
  std::uint64_t value = 0;  // picture hash, sleep time, colour or size
  std::string text;         // font name or label text
  framework::TPoint at{};
};

// Index of the first event where two logs differ, or -1 when they agree.
long FirstDifference(const std::vector<Event>& a, const std::vector<Event>& b);

class ScriptedWindow : public Window {
 public:
  ScriptedWindow(OwnedCore& core, std::vector<Press> script);

  void Present() override;
  // Logged as a present; counted as well.
  void PresentSheet() override {
    ++sheetsPresented;
    Present();
  }
  void ProcessPendingEvents() override;
  void Sleep(unsigned ms) override;
  void SetFontColor(framework::TColor color) override;
  void SetFontName(std::string_view name) override;
  void SetFontSize(int points) override;
  void TextOut(framework::TPoint at, std::string_view text) override;
  void RunStateChanged(RunState state, int shown) override;

  // Lets a test check the state after every present.
  std::function<void()> afterPresent;
  // Runs at the end of every event processing, after the scripted presses:
  // where a test's own clicks arrive.
  std::function<void()> onProcess;

  void PressNow(Button button);
  int Count(Event::Kind kind, std::uint64_t value) const;
  int Count(Event::Kind kind) const;

  OwnedCore& core;
  std::vector<Press> script;
  std::vector<Event> log;
  // What the run said of its state, apart from the log of what it did.
  std::vector<std::pair<RunState, int>> states;
  int presents = 0;
  int sheetsPresented = 0;
  int processCallsSincePresent = 0;
  bool closed = false;
};

}  // namespace tumbrix::testing
