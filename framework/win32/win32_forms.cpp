// The framework's primitives on user32 and gdi32 alone. A window keeps a
// client-sized DIB section as its retained surface, which WM_PAINT copies
// back, so a covered window gets its picture back; buttons are plain BUTTON
// controls, a described region a static control that shows nothing, and the
// message loops pass keys through IsDialogMessage so that Tab, Space and
// Enter work as in a dialog.
//
// On a dense screen the window keeps the layout's logical pixels (the
// framework and its surface know no other) and is drawn at the density of
// its monitor: client area, buttons and their font scaled by dpi/96, and the
// surface enlarged by nearest neighbour as it is put on the screen, so every
// picture pixel stays one colour, a block of whole device pixels.
#include <windows.h>
// windows.h renames these after its wide functions; ours have names of their own.
#undef CreateWindow
#undef DrawText
#undef TextOut

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "framework/platform.h"
#include "framework/win32/win32_dpi.h"
#include "framework/win32/win32_window.h"

namespace framework::platform {

namespace {

constexpr wchar_t FormClassName[] = L"TForm";
// Above IDOK and IDCANCEL, which the dialog keys send as commands of their own.
constexpr int FirstButtonId = 100;

ATOM formClass = 0;

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

[[noreturn]] void ThrowLastError(const char* what) {
  throw Exception(std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")");
}

// The program's fonts are raster fonts on Windows, drawn without smoothing;
// a system without "Terminal" (Debian's Wine has none) gets the framework's
// bitmap face for it instead.
HFONT CreateFontFor(const TFont& font, int dpi = LogicalDpi) {
  return CreateFontW(-MulDiv(font.PixelHeight(), dpi, LogicalDpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.Name).c_str());
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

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

void Deliver(MSG& msg) {
  HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (IsForm(root) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// ---------------------------------------------------------------- a window

class Win32Window final : public Window {
 public:
  explicit Win32Window(const WindowDesign& design) : events_(design.events) {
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

  HWND Hwnd() const { return hwnd_; }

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

  Surface LockSurface() override {
    // GDI may still be drawing into the section.
    GdiFlush();
    const std::size_t pitch = (3 * static_cast<std::size_t>(width_) + 3) & ~std::size_t{3};
    return {bits_, pitch, PixelLayout::Bgr24, width_, height_};
  }

  void PutOnScreen(Rect r) override {
    HDC dc = GetDC(hwnd_);
    Blit(dc, r);
    ReleaseDC(hwnd_, dc);
  }

  void Repaint() override { InvalidateRect(hwnd_, nullptr, FALSE); }

  SystemFace SetTextFont(const TFont& font) override {
    HFONT created = CreateFontFor(font);
    if (created == nullptr) ThrowLastError("Cannot create the font");
    HGDIOBJ previous = SelectObject(surfaceDC_, created);
    if (initialFont_ == nullptr) initialFont_ = previous;
    if (textFont_ != nullptr) DeleteObject(textFont_);
    textFont_ = created;
    // The font mapper hands out a stand-in for a face it lacks.
    wchar_t face[LF_FACESIZE] = {};
    TEXTMETRICW metrics{};
    GetTextFaceW(surfaceDC_, LF_FACESIZE, face);
    GetTextMetricsW(surfaceDC_, &metrics);
    const bool exact = lstrcmpiW(face, Widen(font.Name).c_str()) == 0 &&
                       (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) == 0;
    return exact ? SystemFace::Exact : SystemFace::Substitute;
  }

  Rect DrawText(int x, int y, std::string_view text, TColor color) override {
    SetTextColor(surfaceDC_, color);
    const std::wstring wide = Widen(text);
    const int length = static_cast<int>(wide.size());
    TextOutW(surfaceDC_, x, y, wide.c_str(), length);
    SIZE extent{};
    GetTextExtentPoint32W(surfaceDC_, wide.c_str(), length, &extent);
    return {x, y, extent.cx, extent.cy};
  }

  // A static control named by the text, as screen readers read one, in the
  // region's place for a reader to point at. Shaped to no pixel at all, it
  // does not cut the window's own drawing round it, and it paints nothing.
  void DescribeRegion(Rect r, std::string_view text) override {
    if (region_ == nullptr) {
      region_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0,
                                hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
      if (region_ == nullptr) ThrowLastError("Cannot create the described region");
      SetWindowSubclass(region_, PaintNothing, 0, 0);
      // The window owns the shape once it has taken it.
      HRGN nothing = CreateRectRgn(0, 0, 0, 0);
      if (nothing == nullptr || SetWindowRgn(region_, nothing, FALSE) == 0) {
        if (nothing != nullptr) DeleteObject(nothing);
        DestroyWindow(region_);
        region_ = nullptr;
        ThrowLastError("Cannot shape the described region");
      }
    }
    regionPlace_ = r;
    PlaceRegion();
    SetWindowTextW(region_, Widen(text).c_str());
    // Not every user32 tells of a control's new text by itself (Wine's does
    // not); told twice, a reader reads the same name again.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, region_, OBJID_WINDOW, CHILDID_SELF);
  }

  // For the test probe (win32_probe.cpp).
  Win32WindowParts Parts() const { return {hwnd_, buttons_, controlFont_, dpi_, width_, height_}; }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd_, &paint);
        // The logical pixels that cover the device pixels to paint.
        const RECT& r = paint.rcPaint;
        const int left = std::max(0, static_cast<int>(r.left) * LogicalDpi / dpi_);
        const int top = std::max(0, static_cast<int>(r.top) * LogicalDpi / dpi_);
        const int right =
            std::min(width_, (static_cast<int>(r.right) * LogicalDpi + dpi_ - 1) / dpi_);
        const int bottom =
            std::min(height_, (static_cast<int>(r.bottom) * LogicalDpi + dpi_ - 1) / dpi_);
        if (right > left && bottom > top) Blit(dc, {left, top, right - left, bottom - top});
        EndPaint(hwnd_, &paint);
        return 0;
      }
      case WM_DPICHANGED: {
        // Moved to a monitor of another density, or its density changed: the
        // window takes the place the system suggests, its size at the new
        // density, and lays itself out again.
        const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
        if (HIWORD(wParam) > 0) dpi_ = HIWORD(wParam);
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceButtons();
        PlaceRegion();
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
    CreateSurface();

    // Made at the density of the monitor it appears on; its place is in that
    // monitor's own pixels.
    dpi_ = DpiAtPoint({layout.Left, layout.Top});
    const SIZE frame = FrameSize();
    hwnd_ =
        CreateWindowExW(0, FormClassName, Widen(layout.Caption).c_str(), WindowStyle, layout.Left,
                        layout.Top, frame.cx, frame.cy, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) ThrowLastError("Cannot create the window");
    // The system has the last word on the window's density.
    if (const int dpi = DpiOfWindow(hwnd_); dpi != dpi_) {
      dpi_ = dpi;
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

  int ToDevice(int logical) const { return MulDiv(logical, dpi_, LogicalDpi); }
  // The device pixel at the centre of a logical one.
  int CentreOnDevice(int logical) const { return (2 * logical + 1) * dpi_ / (2 * LogicalDpi); }

  // The window's outer size for the layout's client area at its density.
  SIZE FrameSize() const {
    RECT frame{0, 0, ToDevice(width_), ToDevice(height_)};
    AdjustWindowRectForDpi(frame, WindowStyle, 0, dpi_);
    return {frame.right - frame.left, frame.bottom - frame.top};
  }

  // Places and sizes the buttons, and their font, for the window's density.
  // A font that cannot be made leaves the one the buttons have.
  void PlaceButtons() {
    if (HFONT font = CreateFontFor(buttonFont_, dpi_)) {
      for (HWND control : buttons_)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      if (controlFont_ != nullptr) DeleteObject(controlFont_);
      controlFont_ = font;
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i)
      PlaceChild(buttons_[i], buttonPlaces_[i], TRUE);
  }

  void PlaceRegion() {
    if (region_ != nullptr) PlaceChild(region_, regionPlace_, FALSE);
  }

  // A child control at its place in logical pixels, each edge on the device
  // pixel its logical one falls on.
  void PlaceChild(HWND child, const Rect& place, BOOL repaint) const {
    const int left = ToDevice(place.left);
    const int top = ToDevice(place.top);
    MoveWindow(child, left, top, ToDevice(place.left + place.width) - left,
               ToDevice(place.top + place.height) - top, repaint);
  }

  // Puts a rectangle of the surface on `dc`, enlarged to the window's density
  // by nearest neighbour. Where a logical pixel is not a whole number of
  // device pixels (150 %: 1.5), logical and device edges meet only on a grid
  // (every 2 logical pixels); the rectangle is widened to it, so that every
  // put maps each device pixel to the same logical pixel as a whole repaint.
  void Blit(HDC dc, Rect r) {
    const int cell = LogicalDpi / std::gcd(dpi_, LogicalDpi);
    const int left = r.left / cell * cell;
    const int top = r.top / cell * cell;
    const int right = std::min((r.left + r.width + cell - 1) / cell * cell, width_);
    const int bottom = std::min((r.top + r.height + cell - 1) / cell * cell, height_);
    const int deviceLeft = ToDevice(left);
    const int deviceTop = ToDevice(top);
    // Never a blend of neighbouring pixels.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, deviceLeft, deviceTop, ToDevice(right) - deviceLeft,
               ToDevice(bottom) - deviceTop, surfaceDC_, left, top, right - left, bottom - top,
               SRCCOPY);
  }

  void Release() {
    if (hwnd_ != nullptr) {
      // Messages sent while the window goes must not reach a window being destroyed.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
    }
    if (surfaceDC_ != nullptr) {
      if (initialBitmap_ != nullptr) SelectObject(surfaceDC_, initialBitmap_);
      if (initialFont_ != nullptr) SelectObject(surfaceDC_, initialFont_);
      DeleteDC(surfaceDC_);
    }
    if (surface_ != nullptr) DeleteObject(surface_);
    if (textFont_ != nullptr) DeleteObject(textFont_);
    if (controlFont_ != nullptr) DeleteObject(controlFont_);
    hwnd_ = nullptr;
    surfaceDC_ = nullptr;
    surface_ = nullptr;
    textFont_ = nullptr;
    controlFont_ = nullptr;
  }

  void CreateSurface() {
    HDC screen = GetDC(nullptr);
    surfaceDC_ = CreateCompatibleDC(screen);
    const BITMAPINFO info = TopDownInfo(width_, height_);
    void* bits = nullptr;
    surface_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (surfaceDC_ == nullptr || surface_ == nullptr)
      ThrowLastError("Cannot create the window's picture");
    bits_ = static_cast<std::uint8_t*>(bits);
    initialBitmap_ = SelectObject(surfaceDC_, surface_);
    SetBkMode(surfaceDC_, TRANSPARENT);
  }

  WindowEvents& events_;
  int width_ = 0;  // of the client area and the surface, in logical pixels
  int height_ = 0;
  int dpi_ = LogicalDpi;  // the window's density: device pixels per 96 logical ones
  HWND hwnd_ = nullptr;
  std::vector<HWND> buttons_;       // children of the window, by layout index
  std::vector<Rect> buttonPlaces_;  // in logical pixels, by layout index
  HWND region_ = nullptr;           // the described region, a child of the window
  Rect regionPlace_;                // in logical pixels
  TFont buttonFont_;                // the layout's font, for the buttons
  HFONT controlFont_ = nullptr;     // buttonFont_ at the window's density
  // The retained client picture: a DIB section selected into a memory DC.
  HDC surfaceDC_ = nullptr;
  HBITMAP surface_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  // What the memory DC came with, put back before it is deleted.
  HGDIOBJ initialBitmap_ = nullptr;
  HGDIOBJ initialFont_ = nullptr;
  HFONT textFont_ = nullptr;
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

// ---------------------------------------------------------------- the platform

class Win32Platform final : public Platform {
 public:
  // Windows always has its desktop, and takes no options of its own.
  std::string OpenDisplay(int&, char**) override {
    // Buttons in the look of the running Windows: the manifest asks for
    // Common Controls 6, which must be loaded before the first is made.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterFormClass();
    // Sleep(5) should mean 5 ms, not a whole default timer tick.
    if (!timerPeriodSet_) timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    open_ = true;
    return "";
  }

  int OptionWords(std::string_view) const override { return 0; }

  bool DisplayOpen() const override { return open_; }

  void CloseDisplay() override {
    if (timerPeriodSet_) timeEndPeriod(1);
    timerPeriodSet_ = false;
    open_ = false;
  }

  std::unique_ptr<Window> CreateWindow(const WindowDesign& design) override {
    return std::make_unique<Win32Window>(design);
  }

  bool PumpEvents() override {
    bool quit = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        continue;
      }
      Deliver(msg);
    }
    return !quit;
  }

  bool WaitEvents() override {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) ThrowLastError("Cannot read the message queue");
    if (got == 0) return false;  // WM_QUIT
    Deliver(msg);
    return true;
  }

  void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }

  void ShowMessage(Window* owner, std::string_view title, std::string_view text) override {
    HWND parent = owner != nullptr ? static_cast<Win32Window*>(owner)->Hwnd() : nullptr;
    MessageBoxW(parent, Widen(text).c_str(), Widen(title).c_str(), MB_OK | MB_ICONERROR);
  }

 private:
  bool open_ = false;
  bool timerPeriodSet_ = false;
};

}  // namespace

// Rows top-down: the order TBitmap keeps them in.
BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

Win32WindowParts PartsOf(const Window& window) {
  return static_cast<const Win32Window&>(window).Parts();
}

Platform& ThePlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace framework::platform
