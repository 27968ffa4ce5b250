// The line between the framework and a window system. A backend (qt/,
// win32/) implements these few primitives and nothing else; forms, buttons,
// tab order, dispatch, exception reporting, the close policy, font state,
// OnDraw and when a described region changes live once, above this line, in
// forms.cpp. Programs never include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bitmap_face.h"
#include "framework/exception.h"
#include "framework/graphics.h"
#include "framework/layout.h"
#include "framework/surface.h"

namespace framework::platform {

// What the user did to a window, as a backend reports it while it handles
// events. The framework's handlers report their own exceptions: nothing
// unwinds into the window system.
class WindowEvents {
 public:
  // `button` indexes the layout's Buttons.
  virtual void ButtonClicked(std::size_t button) noexcept = 0;
  virtual void CloseBoxPressed() noexcept = 0;

 protected:
  ~WindowEvents() = default;
};

struct WindowDesign {
  const TFormLayout& layout;
  // Indices into layout.Buttons in tab order.
  const std::vector<std::size_t>& tabOrder;
  // The program's title (TApplication::Title), which a web page takes as its
  // own; empty for none.
  std::string_view title;
  // The name of the program's icon (TApplication::Icon); empty for none.
  std::string_view icon;
  WindowEvents& events;
};

// A native window of fixed client size with its push buttons, drawn from a
// retained client surface that every repaint shows. Made hidden.
class Window {
 public:
  virtual ~Window() = default;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual void FocusButton(std::size_t button) = 0;

  // The surface, ready to be written: it may not be while the screen is
  // still reading what was last put from it.
  virtual Surface LockSurface() = 0;
  // Puts a rectangle of the surface on the screen now, not at the next paint.
  virtual void PutOnScreen(Rect rect) = 0;
  // The same for a rectangle of a picture, which is drawn again and again at
  // one place: a backend may show it by a faster way of its own.
  virtual void PutPicture(Rect rect) { PutOnScreen(rect); }
  // Has the whole client area, buttons included, painted again from the surface.
  virtual void Repaint() = 0;
  // The font that DrawText uses from now on, and what the window system has
  // of it; the framework draws the text itself where StandInFaceFor says so.
  virtual SystemFace SetTextFont(const TFont& font) = 0;
  // Draws text into the surface with its cell's top-left corner at (x, y),
  // leaving the cell's background as it was; returns the cell.
  virtual Rect DrawText(int x, int y, std::string_view text, TColor color) = 0;
  // Tells assistive technology what a region of the client area shows, in
  // place of what the window said of it before. The region draws nothing and
  // takes no input: the surface shows through it.
  virtual void DescribeRegion(Rect region, std::string_view text) = 0;
};

// The window system: one per process, reached through ThePlatform().
class Platform {
 public:
  virtual ~Platform() = default;

  // Connects to the window system, handing it the process's command line
  // (argc 0 for none), out of which it may take its own options. Returns ""
  // once connected, else what is missing, naming the environment or option
  // the window system would have used.
  virtual std::string OpenDisplay(int& argc, char** argv) = 0;
  // How many words of a command line, from `word` on, are one of the window
  // system's own options: 0 when `word` is none, else 1, or 2 with its value.
  virtual int OptionWords(std::string_view word) const = 0;
  virtual bool DisplayOpen() const = 0;
  // Lets go of the window system; every window must be gone.
  virtual void CloseDisplay() = 0;

  virtual std::unique_ptr<Window> CreateWindow(const WindowDesign& design) = 0;

  // Handles every pending event and returns. False when the window system
  // asked the program to quit.
  virtual bool PumpEvents() = 0;
  // Waits until there is an event, then handles what is pending; as PumpEvents.
  virtual bool WaitEvents() = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  // A modal error message; `owner` may be null.
  virtual void ShowMessage(Window* owner, std::string_view title, std::string_view text) = 0;
};

// The window system the framework uses: the linked backend's, unless the
// program puts its own in front of it (the_platform.cpp).
Platform& ThePlatform();
// The linked backend's window system.
Platform& BackendPlatform();

}  // namespace framework::platform
