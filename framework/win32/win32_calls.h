// What every file of the Win32 backend needs to talk to Windows: its headers,
// in the order they build on each other; its wide strings; its last error as
// the framework's exception; fonts and child controls at a window's density.
#pragma once

#include <windows.h>
// windows.h renames these after its wide functions; ours have names of their own.
#undef CreateWindow
#undef DrawText
#undef TextOut

#include <commctrl.h>
#include <mmsystem.h>

#include <string>
#include <string_view>

#include "framework/dpi_scale.h"
#include "framework/layout.h"
#include "framework/surface.h"

namespace framework::platform {

std::wstring Widen(std::string_view text);

[[noreturn]] void ThrowLastError(const char* what);

// The font drawn without smoothing, as raster fonts are, at the density of
// `scale`; null when Windows cannot make it.
HFONT CreateFontFor(const TFont& font, DpiScale scale = DpiScale());

// A child control at its place in logical pixels, each edge on the device
// pixel its logical one falls on.
void PlaceChild(HWND child, Rect place, DpiScale scale, bool repaint);

}  // namespace framework::platform
