// What a window of the Win32 backend is made of, for its test probe
// (win32_probe.cpp), which reads the window through the system alone.
#pragma once

#include <windows.h>
// windows.h renames these after its wide functions; the framework's have names of their own.
#undef CreateWindow
#undef DrawText
#undef TextOut

#include <vector>

#include "framework/platform.h"

namespace framework::platform {

struct Win32WindowParts {
  HWND window;
  const std::vector<HWND>& buttons;  // by layout index
  HFONT buttonFont;                  // at the window's density
  int dpi;                           // device pixels per 96 logical ones
  int width;                         // of the client area, in logical pixels
  int height;
};

Win32WindowParts PartsOf(const Window& window);

// A 24-bit device-independent bitmap's description, rows top to bottom.
BITMAPINFO TopDownInfo(int width, int height);

}  // namespace framework::platform
