// The main window as designed, in the layout's own pixels. Plain numbers with
// no framework behind them, so that what looks at the window from outside (the
// end-to-end tests' helper, the benchmarks' bare window and their paint
// probe) places it as TForm1 does.
#pragma once

namespace tumbrix::design {

// The window's top-left corner on the screen, and its client area's size.
inline constexpr int FormLeft = 204;
inline constexpr int FormTop = 147;
inline constexpr int ClientWidth = 421;
inline constexpr int ClientHeight = 159;

// The buttons stand in one column, all of one size.
inline constexpr int ButtonLeft = 328;
inline constexpr int ButtonWidth = 75;
inline constexpr int ButtonHeight = 25;

struct ButtonPlace {
  const char* name;
  const char* caption;
  int top;
  int tabOrder;
};

// Top to bottom as they stand on the window; Tab goes Start, EXIT, Step, Show Pattern.
inline constexpr ButtonPlace Buttons[] = {
    {"Button1", "Start", 18, 0},
    {"Button3", "Step", 52, 2},
    {"Button2", "EXIT", 86, 1},
    {"Button4", "Show Pattern", 120, 3},
};

}  // namespace tumbrix::design
