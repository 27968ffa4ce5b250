// What the Qt backend's tests read off a real screen, whichever window system
// shows it: whether a window is on it, and whether an area of it shows the
// pixels a test expects.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "framework/graphics.h"

class QWidget;
class QWindow;

namespace tumbrix::testing {

// True once the window is on screen, its contents asked for.
bool Exposed(const QWindow* window);
bool Exposed(const QWidget& window);

// `area`'s logical pixels of `screen` (in its logical pixels), each the
// scale's square of the screen's pixels, against `expected` (0xRRGGBB at a
// logical pixel of the area); a failure names the first pixel that differs.
::testing::AssertionResult ScreenShows(const QImage& screen, QRect area, int scale,
                                       const std::function<std::uint32_t(int, int)>& expected);

// A core picture's pixel as 0xRRGGBB.
std::uint32_t PixelOf(const framework::TBitmap& bitmap, int x, int y);

// Frees what a C library returned for the caller to free (an X reply, say).
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

}  // namespace tumbrix::testing
