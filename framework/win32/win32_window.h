// What the Win32 backend's files know of its windows (win32_forms.cpp): the
// platform (win32_platform.cpp) makes them and finds them among the others on
// the desktop, and the test probe (win32_probe.cpp) reads them through the
// system alone.
#pragma once

#include <memory>
#include <vector>

#include "framework/platform.h"
#include "framework/win32/win32_calls.h"

namespace framework::platform {

// The window class every window is made of; registered once, before the first.
void RegisterFormClass();
// Whether a top-level window is one of the backend's.
bool IsForm(HWND hwnd);

std::unique_ptr<Window> CreateWin32Window(const WindowDesign& design);

struct Win32WindowParts {
  HWND window;
  const std::vector<HWND>& buttons;  // by layout index
  HFONT buttonFont;                  // at the window's density
  DpiScale scale;                    // the window's density
  int width;                         // of the client area, in logical pixels
  int height;
};

Win32WindowParts PartsOf(const Window& window);

}  // namespace framework::platform
