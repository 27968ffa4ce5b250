// The framework's window primitives on user32 and gdi32 alone. A window
// keeps its retained surface (win32_surface.h), which WM_PAINT copies back;
// its buttons are plain BUTTON controls, and its described region a static
// control that shows nothing (win32_described_region.h).
//
// On a dense screen the window keeps the layout's logical pixels (the
// framework and its surface know no other) and is drawn at the density of
// its monitor: client area, buttons and their font scaled by dpi/96, and the
// surface enlarged by nearest neighbour as it is put on the screen.
#include <string>
#include <vector>

#include "framework/win32/win32_described_region.h"
#include "framework/win32/win32_dpi.h"
#include "framework/win32/win32_surface.h"
#include "framework/win32/win32_window.h"

namespace framework::platform {

namespace {

constexpr wchar_t FormClassName[] = L"TForm";
// Above IDOK and IDCANCEL, which the dialog keys send as commands of their own.
constexpr int FirstButtonId = 100;

ATOM formClass = 0;

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class Win32Window final : public Window {
 public:
  explicit Win32Window(const WindowDesign& design)
      : events_(design.events), surface_(design.layout.ClientWidth, design.layout.ClientHeight) {
    try {
      Create(design);
    } catch (...) {
      Release();
      throw;
    }
  }

  ~Win32Window() override { Release(); }

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void Show() override {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
  }
  void Hide() override { ShowWindow(hwnd_, SW_HIDE); }
  bool Visible() const override { return IsWindowVisible(hwnd_) != FALSE; }
  void FocusButton(std::size_t button) override {
    focusOnActivate_ = buttons_[button];
    SetFocus(buttons_[button]);
  }

  Surface LockSurface() override { return surface_.Lock(); }

  void PutOnScreen(Rect r) override {
    HDC dc = GetDC(hwnd_);
    surface_.Put(dc, r, scale_);
    ReleaseDC(hwnd_, dc);
  }

  void Repaint() override { InvalidateRect(hwnd_, nullptr, FALSE); }

  SystemFace SetTextFont(const TFont& font) override { return surface_.SetTextFont(font); }

  Rect DrawText(int x, int y, std::string_view text, TColor color) override {
    return surface_.DrawText(x, y, text, color);
  }

  void DescribeRegion(Rect r, std::string_view text) override {
    region_.Describe(hwnd_, r, text, scale_);
  }

  // For the platform and the test probe.
  Win32WindowParts Parts() const {
    return {hwnd_, buttons_, controlFont_, scale_, width_, height_};
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd_, &paint);
        // The logical pixels that cover the device pixels to paint.
        const RECT& r = paint.rcPaint;
        const Rect cover = scale_.CoverOnSurface(
            {r.left, r.top, r.right - r.left, r.bottom - r.top}, width_, height_);
        if (!cover.Empty()) surface_.Put(dc, cover, scale_);
        EndPaint(hwnd_, &paint);
        return 0;
      }
      case WM_DPICHANGED: {
        // Moved to a monitor of another density, or its density changed: the
        // window takes the place the system suggests, its size at the new
        // density, and lays itself out again.
        const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
        if (HIWORD(wParam) > 0) scale_ = DpiScale(HIWORD(wParam));
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceButtons();
        region_.Place(scale_);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
      case WM_COMMAND: {
        auto control = reinterpret_cast<HWND>(lParam);
        // Enter with no default button arrives as IDOK: it presses the focused button.
        if (control == nullptr && LOWORD(wParam) == IDOK) control = GetFocus();
        if (HIWORD(wParam) == BN_CLICKED) {
          for (std::size_t i = 0; i < buttons_.size(); ++i) {
            if (control != nullptr && buttons_[i] == control) events_.ButtonClicked(i);
          }
        }
        return 0;
      }
      case WM_CLOSE:
        events_.CloseBoxPressed();
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND focus = GetFocus();
          if (focus != nullptr && IsChild(hwnd_, focus)) focusOnActivate_ = focus;
        } else {
          if (focusOnActivate_ == nullptr) {
            focusOnActivate_ = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
          }
          SetFocus(focusOnActivate_ != nullptr ? focusOnActivate_ : hwnd_);
        }
        return 0;
      default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
  }

  // Set by CreateWindowExW's first messages, before it returns.
  void Attach(HWND hwnd) { hwnd_ = hwnd; }

 private:
  void Create(const WindowDesign& design) {
    const TFormLayout& layout = design.layout;
    width_ = layout.ClientWidth;
    height_ = layout.ClientHeight;
    HINSTANCE instance = GetModuleHandleW(nullptr);

    buttonFont_ = layout.Font;

    // Made at the density of the monitor it appears on; its place is in that
    // monitor's own pixels.
    scale_ = DpiScale(DpiAtPoint({layout.Left, layout.Top}));
    const SIZE frame = FrameSize();
    hwnd_ =
        CreateWindowExW(0, FormClassName, Widen(layout.Caption).c_str(), WindowStyle, layout.Left,
                        layout.Top, frame.cx, frame.cy, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) ThrowLastError("Cannot create the window");
    // The system has the last word on the window's density.
    if (const int dpi = DpiOfWindow(hwnd_); dpi != scale_.Dpi()) {
      scale_ = DpiScale(dpi);
      const SIZE resized = FrameSize();
      SetWindowPos(hwnd_, nullptr, 0, 0, resized.cx, resized.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!design.icon.empty()) {
      if (HICON icon = LoadIconW(instance, Widen(design.icon).c_str())) {
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      }
    }

    // Tab follows the order the controls were created in.
    buttons_.resize(layout.Buttons.size());
    for (std::size_t i : design.tabOrder) {
      const TButtonLayout& b = layout.Buttons[i];
      HWND control = CreateWindowExW(
          0, L"BUTTON", Widen(b.Caption).c_str(),
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd_,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstButtonId + static_cast<int>(i))),
          instance, nullptr);
      if (control == nullptr) ThrowLastError("Cannot create a button");
      buttons_[i] = control;
    }
    buttonPlaces_.clear();
    for (const TButtonLayout& b : layout.Buttons)
      buttonPlaces_.push_back({b.Left, b.Top, b.Width, b.Height});
    PlaceButtons();
    if (controlFont_ == nullptr) ThrowLastError("Cannot create the window's font");
  }

  // A single border and the system menu only: fixed size, no minimize or maximize box.
  static constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

  // The window's outer size for the layout's client area at its density.
  SIZE FrameSize() const {
    RECT frame{0, 0, scale_.ToDevice(width_), scale_.ToDevice(height_)};
    AdjustWindowRectForDpi(frame, WindowStyle, 0, scale_.Dpi());
    return {frame.right - frame.left, frame.bottom - frame.top};
  }

  // Places and sizes the buttons, and their font, for the window's density.
  // A font that cannot be made leaves the one the buttons have.
  void PlaceButtons() {
    if (HFONT font = CreateFontFor(buttonFont_, scale_)) {
      for (HWND control : buttons_)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      if (controlFont_ != nullptr) DeleteObject(controlFont_);
      controlFont_ = font;
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i)
      PlaceChild(buttons_[i], buttonPlaces_[i], scale_, true);
  }

  void Release() {
    if (hwnd_ != nullptr) {
      // Messages sent while the window goes must not reach a window being destroyed.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
    }
    if (controlFont_ != nullptr) DeleteObject(controlFont_);
    hwnd_ = nullptr;
    controlFont_ = nullptr;
  }

  WindowEvents& events_;
  int width_ = 0;  // of the client area and the surface, in logical pixels
  int height_ = 0;
  DpiScale scale_;  // the window's density
  HWND hwnd_ = nullptr;
  std::vector<HWND> buttons_;       // children of the window, by layout index
  std::vector<Rect> buttonPlaces_;  // in logical pixels, by layout index
  Win32DescribedRegion region_;
  TFont buttonFont_;             // the layout's font, for the buttons
  HFONT controlFont_ = nullptr;  // buttonFont_ at the window's density
  Win32Surface surface_;
  // The control that gets the focus back when the window is activated.
  HWND focusOnActivate_ = nullptr;
};

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    ScaleNonClientArea(hwnd);
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* window = static_cast<Win32Window*>(create->lpCreateParams);
    window->Attach(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The framework's handlers let no exception out, so none unwinds through
  // the window system's frames.
  return window->Handle(message, wParam, lParam);
}

}  // namespace

void RegisterFormClass() {
  if (formClass != 0) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = FormClassName;
  formClass = RegisterClassExW(&windowClass);
  if (formClass == 0) ThrowLastError("Cannot register the window class");
}

bool IsForm(HWND hwnd) {
  return hwnd != nullptr && formClass != 0 &&
         static_cast<ATOM>(GetClassLongPtrW(hwnd, GCW_ATOM)) == formClass;
}

std::unique_ptr<Window> CreateWin32Window(const WindowDesign& design) {
  return std::make_unique<Win32Window>(design);
}

Win32WindowParts PartsOf(const Window& window) {
  return static_cast<const Win32Window&>(window).Parts();
}

}  // namespace framework::platform
