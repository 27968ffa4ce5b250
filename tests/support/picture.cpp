/*
 * Reduces a bitmap to one 64-bit number for quick comparison, or compares the picture area of a
 * window's image with a core bitmap pixel by pixel and stops at the first difference.
 */
#include "support/picture.h"

#include <functional>
#include <string_view>

namespace tumbrix::testing {

std::uint64_t PictureHash(const framework::TBitmap& bitmap) {
  std::uint64_t h = 1469598103934665603ull;
  // Three bytes to a pixel, so any padding at the end of a row stays out of the hash.
  const auto rowBytes = static_cast<std::size_t>(bitmap.Width()) * 3;
  for (int r = 0; r < bitmap.Height(); ++r) {
    const std::string_view row(reinterpret_cast<const char*>(bitmap.ScanLine(r)), rowBytes);
    // The multiplication after each row makes the order of the rows count, not only their
    // contents.
    h = (h ^ std::hash<std::string_view>{}(row)) * 1099511628211ull;
  }
  return h;
}

::testing::AssertionResult PictureShows(const framework::TBitmap& client,
                                        const framework::TBitmap& expected, int firstRow,
                                        int lastRow, int columns) {
  // Both firstRow and lastRow are compared; a range with firstRow above lastRow succeeds.
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int x = 0; x < columns; ++x) {
      const framework::TColor shown = client.Pixel(PictureOrigin.x + x, PictureOrigin.y + r);
      const framework::TColor want = expected.Pixel(x, r);
      if (shown != want) {
        // One stream, so that the colours are both in hex: each << on the
        // result itself starts a fresh one.
        return ::testing::AssertionFailure()
               << (::testing::Message() << "picture row " << r << " column " << x << ": shown 0x"
                                        << std::hex << shown << ", expected 0x" << want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tumbrix::testing
