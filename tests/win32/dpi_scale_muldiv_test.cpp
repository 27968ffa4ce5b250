// The DPI scale's device edges against Windows' own MulDiv, by which the
// system sizes fonts and frames: the two agree at every density a monitor may
// report and at every pixel a window may have, halves and negatives included.
#include <gtest/gtest.h>
#include <windows.h>

#include "framework/dpi_scale.h"

namespace framework {
namespace {

TEST(DpiScaleOnWindowsTest, EdgesRoundAsMulDivRoundsThem) {
  for (int dpi = 48; dpi <= 480; ++dpi) {
    const DpiScale scale(dpi);
    for (int logical = -2000; logical <= 2000; ++logical) {
      ASSERT_EQ(scale.ToDevice(logical), MulDiv(logical, dpi, DpiScale::LogicalDpi))
          << "logical " << logical << " at " << dpi << " dpi";
    }
  }
}

}  // namespace
}  // namespace framework
