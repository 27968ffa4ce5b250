// Starts a program under X and measures, from outside it, the time until its
// window first shows a painted frame, then its peak memory.
//
//   first_paint [--hold MS] PROGRAM [ARGS...]
//
// Painted means both of these, in window coordinates: a picture-area pixel
// is black and a button-face pixel is neither black nor the root's white.
// The X server must run with a white root (Xvfb -wr), so that a window that
// is mapped but not yet painted does not pass. After the first paint the
// program runs HOLD ms more (settling, as a user would see it), is stopped
// with SIGTERM, and its peak resident set is read from wait4. Prints one line:
//   startup_ms <ms> maxrss_kb <kB>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/layout.h"
#include "core/pattern_bank.h"

extern char** environ;

namespace {

// The window both measured programs open, and where to look on it.
constexpr int WindowWidth = tumbrix::design::ClientWidth;
constexpr int WindowHeight = tumbrix::design::ClientHeight;
// The picture's middle, and a pixel of the top button's face clear of its
// border and caption.
constexpr int PictureX = tumbrix::PictureOrigin.x + tumbrix::PictureWidth / 2;
constexpr int PictureY = tumbrix::PictureOrigin.y + tumbrix::PictureHeight / 2;
constexpr int ButtonFaceX = tumbrix::design::ButtonLeft + 7;
constexpr int ButtonFaceY = tumbrix::design::Buttons[0].top + 20;
constexpr unsigned long RootWhite = 0xffffff;

// A window can vanish or be unviewable between our request and the reply.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool ReadPixel(Display* display, Window window, int x, int y, unsigned long& pixel) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return true;
}

bool Painted(Display* display, Window window) {
  unsigned long picture = 0, face = 0;
  return ReadPixel(display, window, PictureX, PictureY, picture) &&
         ReadPixel(display, window, ButtonFaceX, ButtonFaceY, face) && picture == 0 && face != 0 &&
         face != RootWhite;
}

}  // namespace

int main(int argc, char** argv) {
  int hold_ms = 300;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--hold") == 0) {
    hold_ms = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: first_paint [--hold MS] PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_paint: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
    std::perror("first_paint: cannot start the program");
    return 2;
  }

  Window window = 0;
  bool painted = false;
  const Clock::time_point deadline = start + std::chrono::seconds(30);
  while (!painted && Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) &&
            attributes.width == WindowWidth && attributes.height == WindowHeight) {
          window = event.xmap.window;
        }
      }
    }
    if (window != 0) painted = Painted(display, window);
    if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double startup_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  XCloseDisplay(display);
  if (!painted) {
    std::fprintf(stderr, "first_paint: %s showed no painted window within 30 s\n", argv[first]);
    return 1;
  }
  std::printf("startup_ms %.2f maxrss_kb %ld\n", startup_ms, usage.ru_maxrss);
  return 0;
}
