// What tests (and benchmarks and the screenshot tool) need of the framework
// beyond what a program uses: input as the window system delivers it, the
// window as it is shown, and the program's sleeps. A program that uses it has
// a watching platform in front of the backend's (test_probe.cpp), which tells
// each form's window apart; the framework itself is the program's own.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "framework/forms.h"
#include "framework/window_probe.h"

namespace framework {

class TestProbe {
 public:
  // Queue a click, or a press of the title bar's close box, as the window
  // system would deliver it: it is handled by the next ProcessMessages (or
  // the running message loop). Safe from any thread, as a user's clicks
  // arrive whatever the program is doing; the web page is built without
  // threads, so there it is posted from the page's one thread.
  static void PostClick(TButton& button);
  static void PostCloseBox(TForm& form);

  // The client area as it is shown (background, picture, text and buttons),
  // 24-bit, one pixel per logical pixel.
  static TBitmap ClientImage(TForm& form);
  // What the window's frame lets the user do to its size; none where the
  // platform gives a window no frame of its own (a page).
  static std::optional<platform::WindowProbe::Traits> FrameTraits(TForm& form);

  // The width the caption needs in the button's font, in logical pixels.
  static int CaptionTextWidth(TButton& button);
  static bool Focused(TButton& button);

  // The probe of the backend's window behind a form, for a backend's own probe.
  static platform::WindowProbe& ProbeOf(TForm& form);

  // Calls `observer` on the UI thread at the start of every Sleep, with its
  // length, so a test can tell a paused run (which polls) from a running
  // one without guessing from time; an empty function stops it.
  static void OnSleep(std::function<void(unsigned milliseconds)> observer);

  // Waits on the UI thread until the window system brings an event or
  // `bound` has passed, then handles every pending event, as
  // TApplication::ProcessMessages does. Blocks instead of polling: a test
  // waiting for what the window does sleeps until the window does something.
  static void WaitForEvents(std::chrono::milliseconds bound);
  // Has the UI thread's WaitForEvents return and look again (or the next one
  // return at once): for a test's own thread that changed what the UI thread
  // waits for. Safe from any thread.
  static void Wake();
};

}  // namespace framework
