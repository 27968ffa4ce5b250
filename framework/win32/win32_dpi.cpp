#include "framework/win32/win32_dpi.h"

#include "framework/dpi_scale.h"

namespace framework::platform {

namespace {

template <class Function>
Function Find(const wchar_t* library, const char* name) {
  // user32 is loaded already; shcore, Windows 8.1's, only if it is there,
  // and only from the system's own folder: a file of that name beside the
  // program (in a downloads folder, say) is never loaded in its place. Where
  // Windows 7 lacks that search, nothing is loaded and the fallback serves.
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Windows 10 1607.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
// Windows 8.1, in shcore.dll; 0 is MDT_EFFECTIVE_DPI.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

struct NewerCalls {
  GetDpiForWindowFunction getDpiForWindow =
      Find<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi =
      Find<AdjustWindowRectExForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  EnableNonClientDpiScalingFunction enableNonClientDpiScaling =
      Find<EnableNonClientDpiScalingFunction>(L"user32.dll", "EnableNonClientDpiScaling");
  GetDpiForMonitorFunction getDpiForMonitor =
      Find<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
};

const NewerCalls& Calls() {
  static const NewerCalls calls;
  return calls;
}

// The one density of the whole desktop, as Windows before 8.1 has it.
int DesktopDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : DpiScale::LogicalDpi;
}

int MonitorDpi(HMONITOR monitor) {
  UINT x = 0;
  UINT y = 0;
  if (Calls().getDpiForMonitor != nullptr && monitor != nullptr &&
      SUCCEEDED(Calls().getDpiForMonitor(monitor, 0, &x, &y)) && y > 0) {
    return static_cast<int>(y);
  }
  return DesktopDpi();
}

}  // namespace

int DpiAtPoint(POINT point) {
  return MonitorDpi(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY));
}

int DpiOfWindow(HWND hwnd) {
  if (Calls().getDpiForWindow != nullptr) {
    if (const UINT dpi = Calls().getDpiForWindow(hwnd); dpi > 0) return static_cast<int>(dpi);
  }
  return MonitorDpi(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY));
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  if (Calls().adjustWindowRectExForDpi != nullptr &&
      Calls().adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    return;
  }
  // Before Windows 10 frames do not follow a monitor's density: they are the
  // desktop's size everywhere.
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

void ScaleNonClientArea(HWND hwnd) {
  if (Calls().enableNonClientDpiScaling != nullptr) Calls().enableNonClientDpiScaling(hwnd);
}

}  // namespace framework::platform
