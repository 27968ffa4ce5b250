/*
 * Compares a screenshot with computed colours at the screen's own resolution, bringing both to
 * 0xRRGGBB, and stops at the first mismatch.
 */
#include "qt/on_screen.h"

#include <QWidget>
#include <QWindow>

namespace tumbrix::testing {

bool Exposed(const QWindow* window) { return window != nullptr && window->isExposed(); }

// A widget with no native window yet has a null handle, which counts as not exposed.
bool Exposed(const QWidget& window) { return Exposed(window.windowHandle()); }

::testing::AssertionResult ScreenShows(const QImage& screen, QRect area, int scale,
                                       const std::function<std::uint32_t(int, int)>& expected) {
  if (screen.isNull()) return ::testing::AssertionFailure() << "nothing read off the screen";
  for (int y = 0; y < area.height() * scale; ++y) {
    for (int x = 0; x < area.width() * scale; ++x) {
      // At scale 2 an area at (8,6) starts at screen pixel (16,12), and x 0 and 1 both ask for
      // expected column 0.
      const QPoint at = area.topLeft() * scale + QPoint(x, y);
      if (!screen.rect().contains(at))
        return ::testing::AssertionFailure() << "off the screen at " << x << "," << y;
      // Drops the alpha byte, which `expected` leaves out.
      const std::uint32_t shown = screen.pixel(at) & 0xffffff;
      const std::uint32_t want = expected(x / scale, y / scale);
      if (shown != want)
        return ::testing::AssertionFailure()
               << "screen pixel " << x << "," << y << " of the area is " << std::hex << shown
               << ", not " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

std::uint32_t PixelOf(const framework::TBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  // Bytes lie blue, green, red: 10 80 c0 in hex gives 0xc08010.
  return static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

}  // namespace tumbrix::testing
