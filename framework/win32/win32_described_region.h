// What a region of a window shows, told to screen readers through Active
// Accessibility: a child static control named by the text, as readers read
// any label, in the region's place so that a reader pointing there finds it.
// Shaped to no pixel at all, it neither cuts the window's own drawing round
// it nor paints: the surface shows through. Not every user32 tells of a
// control's new text by itself (Wine's does not), so each description is
// told once more; told twice, a reader reads the same name again.
#pragma once

#include <string_view>

#include "framework/win32/win32_calls.h"

namespace framework::platform {

class Win32DescribedRegion {
 public:
  // `place` in logical pixels of `parent`. The control is made at the first
  // description, and goes with its parent.
  void Describe(HWND parent, Rect place, std::string_view text, DpiScale scale);
  // Puts the control at its place again, for a new density.
  void Place(DpiScale scale);

 private:
  HWND control_ = nullptr;
  Rect place_;
};

}  // namespace framework::platform
