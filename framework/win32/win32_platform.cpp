// The Win32 backend's platform: the desktop, which is always there, and the
// thread's message queue. Messages for a window pass through
// IsDialogMessage, so that Tab, Space and Enter work as in a dialog.
#include <string>

#include "framework/win32/win32_window.h"

namespace framework::platform {

namespace {

void Deliver(MSG& msg) {
  HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (IsForm(root) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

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
    return CreateWin32Window(design);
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
    HWND parent = owner != nullptr ? PartsOf(*owner).window : nullptr;
    MessageBoxW(parent, Widen(text).c_str(), Widen(title).c_str(), MB_OK | MB_ICONERROR);
  }

 private:
  bool open_ = false;
  bool timerPeriodSet_ = false;
};

}  // namespace

Platform& BackendPlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace framework::platform
