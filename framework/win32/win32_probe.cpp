// What tests ask of a Win32 window (window_probe.h), read through the system.
#include <algorithm>
#include <cstdint>

#include "framework/win32/win32_surface.h"
#include "framework/win32/win32_window.h"
#include "framework/window_probe.h"

namespace framework::platform {

namespace {

class Win32Probe final : public WindowProbe {
 public:
  explicit Win32Probe(const Window& window) : window_(window) {}

  std::optional<Traits> GetTraits() const override {
    const Win32WindowParts p = Parts();
    const LONG style = GetWindowLongW(p.window, GWL_STYLE);
    return Traits{(style & WS_THICKFRAME) != 0, (style & WS_MINIMIZEBOX) != 0,
                  (style & WS_MAXIMIZEBOX) != 0};
  }

  TBitmap Snapshot() override {
    const Win32WindowParts p = Parts();
    // What is on the screen must be up to date, buttons included.
    RedrawWindow(p.window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    TBitmap image;
    image.SetPixelFormat(TPixelFormat::pf24bit);
    image.SetWidth(p.width);
    image.SetHeight(p.height);

    // Not clipped to the form's own pixels: the buttons are part of the image.
    HDC windowDC = GetDCEx(p.window, nullptr, DCX_CACHE);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    const int deviceWidth = p.scale.ToDevice(p.width);
    const int deviceHeight = p.scale.ToDevice(p.height);
    const BITMAPINFO info = TopDownInfo(deviceWidth, deviceHeight);
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memoryDC != nullptr && copy != nullptr) {
      HGDIOBJ previous = SelectObject(memoryDC, copy);
      copied = BitBlt(memoryDC, 0, 0, deviceWidth, deviceHeight, windowDC, 0, 0, SRCCOPY) != FALSE;
      GdiFlush();
      // Each logical pixel is the device pixel at its centre.
      const auto* rows = static_cast<const std::uint8_t*>(bits);
      const std::size_t pitch = (3 * static_cast<std::size_t>(deviceWidth) + 3) & ~std::size_t{3};
      for (int y = 0; copied && y < p.height; ++y) {
        const std::uint8_t* row =
            rows + static_cast<std::size_t>(p.scale.CentreOnDevice(y)) * pitch;
        std::uint8_t* out = image.ScanLine(y);
        for (int x = 0; x < p.width; ++x)
          std::copy_n(row + 3 * p.scale.CentreOnDevice(x), 3, out + 3 * x);
      }
      SelectObject(memoryDC, previous);
    }
    if (copy != nullptr) DeleteObject(copy);
    if (memoryDC != nullptr) DeleteDC(memoryDC);
    ReleaseDC(p.window, windowDC);
    if (!copied) ThrowLastError("Cannot read the window's picture");
    return image;
  }

  void PostClick(std::size_t button) override {
    PostMessageW(Parts().buttons[button], BM_CLICK, 0, 0);
  }

  void PostCloseBox() override { PostMessageW(Parts().window, WM_SYSCOMMAND, SC_CLOSE, 0); }

  int CaptionTextWidth(std::size_t button) const override {
    const Win32WindowParts p = Parts();
    HWND control = p.buttons[button];
    wchar_t caption[256] = {};
    const int length = GetWindowTextW(control, caption, 256);
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, p.buttonFont);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption, length, &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return p.scale.ToLogicalRoundedUp(size.cx);
  }

  bool ButtonFocused(std::size_t button) const override {
    return GetFocus() == Parts().buttons[button];
  }

 private:
  // Read afresh each time: the window's density may change as it lives.
  Win32WindowParts Parts() const { return PartsOf(window_); }

  const Window& window_;
};

}  // namespace

std::unique_ptr<WindowProbe> ProbeOf(Window& window, const WindowDesign&) {
  return std::make_unique<Win32Probe>(window);
}

namespace {

// Set by PostEmptyEvent from any thread; an auto-reset event stays set until
// a wait takes it, so a wake that comes before the wait is not lost.
HANDLE WakeEvent() {
  static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

}  // namespace

void WaitForEvent(std::chrono::milliseconds bound) {
  const HANDLE wake = WakeEvent();
  // Input already in the queue ends the wait too, not only input that comes.
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(bound.count(), 0, INFINITE - 1);
  MsgWaitForMultipleObjectsEx(1, &wake, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void PostEmptyEvent() { SetEvent(WakeEvent()); }

}  // namespace framework::platform
