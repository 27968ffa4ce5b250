#include "framework/win32/win32_described_region.h"

namespace framework::platform {

namespace {

// A static control that keeps its text for screen readers and draws none of
// it: a static paints as its text is set, whatever shape it has.
LRESULT CALLBACK PaintNothing(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
  switch (message) {
    case WM_SETTEXT:
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT:
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefSubclassProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void Win32DescribedRegion::Describe(HWND parent, Rect place, std::string_view text,
                                    DpiScale scale) {
  if (control_ == nullptr) {
    control_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (control_ == nullptr) ThrowLastError("Cannot create the described region");
    SetWindowSubclass(control_, PaintNothing, 0, 0);
    // The window owns the shape once it has taken it.
    HRGN nothing = CreateRectRgn(0, 0, 0, 0);
    if (nothing == nullptr || SetWindowRgn(control_, nothing, FALSE) == 0) {
      if (nothing != nullptr) DeleteObject(nothing);
      DestroyWindow(control_);
      control_ = nullptr;
      ThrowLastError("Cannot shape the described region");
    }
  }
  place_ = place;
  Place(scale);
  SetWindowTextW(control_, Widen(text).c_str());
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control_, OBJID_WINDOW, CHILDID_SELF);
}

void Win32DescribedRegion::Place(DpiScale scale) {
  if (control_ != nullptr) PlaceChild(control_, place_, scale, false);
}

}  // namespace framework::platform
