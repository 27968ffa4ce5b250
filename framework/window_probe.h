// What tests, benchmarks and tools ask of a backend's window beyond the
// primitives (platform.h): input queued as the window system delivers it,
// the client area as it is shown, what the window's frame allows, and a wait
// on the window system's queue that a bound or another thread can end. Each
// backend implements it in a file of its own, built into the test probe's
// library alone: no program carries it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "framework/graphics.h"

namespace framework::platform {

class Window;
struct WindowDesign;

class WindowProbe {
 public:
  virtual ~WindowProbe() = default;

  // What the window's frame lets the user do to its size.
  struct Traits {
    bool resizable = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
  };
  // None where the platform gives a window no frame of its own (a page).
  virtual std::optional<Traits> GetTraits() const = 0;
  // The client area as it is shown, buttons included, 24-bit.
  virtual TBitmap Snapshot() = 0;
  // Queue input as the window system delivers it; safe from any thread.
  virtual void PostClick(std::size_t button) = 0;
  virtual void PostCloseBox() = 0;
  // The width the caption needs in the button's font, in logical pixels.
  virtual int CaptionTextWidth(std::size_t button) const = 0;
  virtual bool ButtonFocused(std::size_t button) const = 0;
};

// Blocks the UI thread until the window system has an event for it, or
// `bound` has passed; what came may already be handled. Only the queue is
// waited on: the caller handles what is pending afterwards.
void WaitForEvent(std::chrono::milliseconds bound);
// An empty event for the UI thread: it ends a WaitForEvent that is blocked,
// or the next one at once. Safe from any thread; the page has only its one.
void PostEmptyEvent();

// The probe of a window the linked backend has just made from `design`,
// for as long as the window lives; asked for before anything else is made.
std::unique_ptr<WindowProbe> ProbeOf(Window& window, const WindowDesign& design);

}  // namespace framework::platform
