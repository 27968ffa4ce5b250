// Screen density on every Windows from 7 on. The calls that tell a window's
// density and size its frame for it came with Windows 8.1 and 10; linked
// directly, they would keep the program from starting on anything older. So
// they are looked up when first needed, and each has a fallback that gives
// what that older Windows itself does: one density for the whole desktop,
// and frames sized for it. The backend is compiled for Windows 7's headers,
// which do not declare the newer calls at all.
#pragma once

#include <windows.h>

namespace framework::platform {

// The density of the monitor that shows `point`, or of the desktop.
int DpiAtPoint(POINT point);
// The density a window is drawn at.
int DpiOfWindow(HWND hwnd);
// The outer size of a window with this client rectangle at this density.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// Has the system scale the window's title bar with its density where it
// would not by itself (Windows 10 1607's first per-monitor mode); call while
// the window handles WM_NCCREATE.
void ScaleNonClientArea(HWND hwnd);

}  // namespace framework::platform
