// Logical pixels at the densities screens have: the common steps of 25 %,
// and odd ones whose edges seldom meet (97, 100) or that are below one pixel a
// pixel (72), as a desktop may report. Each conversion is held to the table
// of what it must give and to the rule it follows at every pixel.
#include "framework/dpi_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/framework/print_rect.h"

namespace framework {
namespace {

constexpr int kDensities[] = {72, 96, 97, 100, 120, 144, 168, 192, 240, 288, 480};
// A surface of the size of a small window.
constexpr int kWidth = 421;
// Both sizes are odd, so at each density whose cell is larger than one pixel the surface's right
// and bottom edges fall inside a cell. That brings out the clamping in the tests below.
constexpr int kHeight = 159;

std::string At(int dpi) { return std::to_string(dpi) + " dpi"; }

// The edge is exclusive: the first column past the rectangle.
int Right(const Rect& r) { return r.left + r.width; }
int Bottom(const Rect& r) { return r.top + r.height; }
// Shared edges count as contained, so a rectangle contains itself.
bool Contains(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && Right(outer) >= Right(inner) &&
         Bottom(outer) >= Bottom(inner);
}

TEST(DpiScaleTest, AnEdgeGoesToTheNearestDevicePixelAndAHalfAwayFromZero) {
  struct Case {
    int dpi;
    int logical;
    int device;
  };
  // The device edge is logical * dpi / 96, rounded. At 144 dpi 3 gives 4.5 and so 5, and -3 gives
  // -5; at 97 dpi 48 gives 48.5 and so 49, while 47 gives about 47.49 and stays 47.
  const Case cases[] = {
      {96, 0, 0},
      {96, 421, 421},
      {96, -5, -5},
      {192, 421, 842},
      {192, -3, -6},
      {144, 1, 2},
      {144, 2, 3},
      {144, 3, 5},
      {144, -1, -2},
      {144, -3, -5},
      {144, 159, 239},
      {144, 421, 632},
      {120, 1, 1},
      {120, 2, 3},
      {120, 3, 4},
      {120, 6, 8},
      {120, -2, -3},
      {168, 1, 2},
      {168, 2, 4},
      {168, 3, 5},
      {97, 47, 47},
      {97, 48, 49},
      {97, -48, -49},
      {100, 12, 13},
      {100, 24, 25},
      {72, 1, 1},
      {72, 2, 2},
      {72, -2, -2},
      {72, 3, 2},
      // A font of 11 pixels: 16.5 and 13.75.
      {144, 11, 17},
      {120, 11, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DpiScale(c.dpi).ToDevice(c.logical), c.device)
        << "logical " << c.logical << " at " << At(c.dpi);
  }
  // Everywhere: within half a device pixel, a half away from zero, and in order.
  for (const int dpi : kDensities) {
    const DpiScale scale(dpi);
    for (int logical = -500; logical <= 500; ++logical) {
      const std::int64_t exact = std::int64_t{logical} * dpi;  // in 96ths of a device pixel
      const std::int64_t error = std::int64_t{scale.ToDevice(logical)} * 96 - exact;
      // The allowed half depends on the sign. For 3 at 144 dpi exact is 432; the answer 5 gives an
      // error of 480 - 432 = 48, which is allowed, while 4 would give -48, which is not. For -3
      // the bounds are mirrored.
      const bool nearest = exact >= 0 ? -48 < error && error <= 48 : -48 <= error && error < 48;
      ASSERT_TRUE(nearest) << "logical " << logical << " at " << At(dpi) << " gives "
                           << scale.ToDevice(logical);
      // Neighbouring edges may coincide but not cross. At 72 dpi 2 and 3 both land on 2, so a
      // strict comparison would fail there.
      ASSERT_LE(scale.ToDevice(logical), scale.ToDevice(logical + 1))
          << "logical " << logical << " at " << At(dpi);
    }
  }
}

TEST(DpiScaleTest, ARectangleHasEachEdgeOnItsDeviceEdge) {
  struct Case {
    int dpi;
    Rect logical;
    Rect device;
  };
  // The far edge is scaled and rounded by itself, and the size is what lies between the edges. At
  // 168 dpi top 18 goes to 31.5 and so 32, and bottom 43 to 75.25 and so 75, which leaves a height
  // of 43. Scaling the height 25 alone would give 43.75, or 44, and miss the edge shared with a
  // neighbour.
  const Case cases[] = {
      {96, {328, 18, 75, 25}, {328, 18, 75, 25}},
      {192, {328, 18, 75, 25}, {656, 36, 150, 50}},
      {144, {0, 0, kWidth, kHeight}, {0, 0, 632, 239}},
      {144, {1, 1, 2, 2}, {2, 2, 3, 3}},
      {120, {328, 18, 75, 25}, {410, 23, 94, 31}},
      {168, {328, 18, 75, 25}, {574, 32, 131, 43}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DpiScale(c.dpi).ToDevice(c.logical), c.device)
        << testing::PrintToString(c.logical) << " at " << At(c.dpi);
  }
}

TEST(DpiScaleTest, ALogicalPixelIsSampledAtTheDevicePixelOfItsCentre) {
  struct Case {
    int dpi;
    int logical;
    int device;
  };
  // The centre is (logical + 0.5) * dpi / 96, and its fraction is dropped. At 144 dpi pixel 1 has
  // its centre at 2.25 and is sampled at 2; at 72 dpi pixel 2 has it at 1.875 and is sampled at 1.
  const Case cases[] = {
      {96, 5, 5},  {192, 0, 1},  {192, 1, 3},  {144, 0, 0}, {144, 1, 2}, {144, 2, 3},
      {144, 3, 5}, {120, 0, 0},  {120, 1, 1},  {120, 2, 3}, {120, 3, 4}, {168, 0, 0},
      {168, 1, 2}, {97, 95, 96}, {97, 96, 97}, {72, 0, 0},  {72, 2, 1},  {72, 3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DpiScale(c.dpi).CentreOnDevice(c.logical), c.device)
        << "logical " << c.logical << " at " << At(c.dpi);
  }
  // Everywhere: the device pixel holds the centre and, where a logical pixel
  // is at least one device pixel, lies inside that pixel's own edges.
  for (const int dpi : kDensities) {
    const DpiScale scale(dpi);
    for (int logical = 0; logical < 1000; ++logical) {
      // Doubling keeps the half pixel in whole numbers. For pixel 1 at 144 dpi this is 3 * 144 =
      // 432, which lies between 2 * 192 = 384 and 3 * 192 = 576, so the device pixel must be 2.
      const std::int64_t centre = (2 * std::int64_t{logical} + 1) * dpi;  // in 192ths
      const std::int64_t device = scale.CentreOnDevice(logical);
      ASSERT_TRUE(device * 192 <= centre && centre < (device + 1) * 192)
          << "logical " << logical << " at " << At(dpi) << " gives " << device;
      // Below 96 dpi a logical pixel can have no device pixel of its own: at 72 dpi pixel 2 runs
      // from edge 2 to edge 2, so no sample could lie inside it.
      if (dpi < DpiScale::LogicalDpi) continue;
      ASSERT_TRUE(scale.ToDevice(logical) <= device && device < scale.ToDevice(logical + 1))
          << "logical " << logical << " at " << At(dpi) << " gives " << device;
    }
  }
}

TEST(DpiScaleTest, ADeviceLengthRoundsToTheLogicalEdgeBeforeOrAfterIt) {
  struct Case {
    int dpi;
    int device;
    int down;
    int up;
  };
  // These divide by the exact scale and do not undo ToDevice: at 144 dpi edge 1 is drawn at 2, yet
  // 2 rounds up to 2, since 2 / 1.5 is 1.33. Down means towards minus infinity, so -2 gives -2
  // down and -1 up. Where the division is even, as for 3, both agree.
  const Case cases[] = {
      {96, 7, 7, 7},    {192, 7, 3, 4},    {192, 8, 4, 4},    {144, 3, 2, 2}, {144, 2, 1, 2},
      {144, 4, 2, 3},   {144, 40, 26, 27}, {144, -2, -2, -1}, {120, 5, 4, 4}, {120, 6, 4, 5},
      {97, 97, 96, 96}, {97, 96, 95, 96},  {72, 3, 4, 4},     {72, 1, 1, 2},
  };
  for (const Case& c : cases) {
    const DpiScale scale(c.dpi);
    EXPECT_EQ(scale.ToLogicalRoundedDown(c.device), c.down)
        << "device " << c.device << " at " << At(c.dpi) << ", rounded down";
    EXPECT_EQ(scale.ToLogicalRoundedUp(c.device), c.up)
        << "device " << c.device << " at " << At(c.dpi) << ", rounded up";
  }
}

TEST(DpiScaleTest, EdgesMeetEveryCellAndOnlyThere) {
  struct Case {
    int dpi;
    int cell;
  };
  // The cell is the smallest logical step that is a whole number of device pixels, 96 divided by
  // its greatest common divisor with the density. At 120 dpi the divisor is 24 and the cell 4, or
  // 5 device pixels; at 97 dpi it is 1 and the cell 96.
  const Case cases[] = {{96, 1},  {192, 1}, {288, 1}, {480, 1},  {144, 2}, {240, 2},
                        {120, 4}, {168, 4}, {72, 4},  {100, 24}, {97, 96}};
  for (const Case& c : cases) {
    const DpiScale scale(c.dpi);
    // A wrong cell ends the test here, because the loop below takes its length and its divisor
    // from the expected one.
    ASSERT_EQ(scale.Cell(), c.cell) << At(c.dpi);
    for (int logical = 1; logical <= 4 * c.cell; ++logical) {
      // Compares without rounding. At 144 dpi edge 2 lands on 3 and 3 * 96 equals 2 * 144, so it
      // is exact; edge 1 lands on 2, and 192 is not 144.
      const bool exact =
          std::int64_t{scale.ToDevice(logical)} * 96 == std::int64_t{logical} * c.dpi;
      // Checked in both directions, so a cell that is a multiple of the true one fails as well as
      // one that is too small.
      EXPECT_EQ(exact, logical % c.cell == 0)
          << "logical " << logical << " at " << At(c.dpi) << (exact ? " falls" : " does not fall")
          << " on a device edge";
    }
  }
}

TEST(DpiScaleTest, ARectangleIsWidenedToWholeCellsWithinTheSurface) {
  struct Case {
    int dpi;
    Rect logical;
    Rect widened;
  };
  // Left and top move down to a cell edge, right and bottom move up to one and then stop at the
  // surface. At 97 dpi 400 to 405 becomes 384 to 480, cut to 421, which leaves a width of 37.
  const Case cases[] = {
      {96, {5, 6, 7, 8}, {5, 6, 7, 8}},          {192, {5, 6, 7, 8}, {5, 6, 7, 8}},
      {144, {1, 1, 1, 1}, {0, 0, 2, 2}},         {144, {2, 3, 3, 1}, {2, 2, 4, 2}},
      {144, {420, 158, 1, 1}, {420, 158, 1, 1}}, {120, {5, 6, 1, 1}, {4, 4, 4, 4}},
      {100, {30, 0, 1, 1}, {24, 0, 24, 24}},     {97, {10, 10, 5, 5}, {0, 0, 96, 96}},
      {97, {400, 100, 5, 5}, {384, 96, 37, 63}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DpiScale(c.dpi).WidenedToCells(c.logical, kWidth, kHeight), c.widened)
        << testing::PrintToString(c.logical) << " at " << At(c.dpi);
  }
  // Everywhere: nothing of the rectangle is left out, and each edge is on a
  // cell or on the surface's edge.
  for (const int dpi : kDensities) {
    const DpiScale scale(dpi);
    const int cell = scale.Cell();
    // A hundred starting columns are more than the largest cell, 96, so every position within a
    // cell is met, up to the surface's right edge.
    for (int left = kWidth - 100; left < kWidth; ++left) {
      for (int width = 1; left + width <= kWidth && width <= 5; ++width) {
        const Rect r{left, kHeight - 5, width, 5};
        const Rect widened = scale.WidenedToCells(r, kWidth, kHeight);
        ASSERT_TRUE(Contains(widened, r)) << testing::PrintToString(r) << " at " << At(dpi)
                                          << " gives " << testing::PrintToString(widened);
        // The loop moves the rectangle sideways alone, so just the left and right edges are held
        // to the cells here. The table covers top and bottom.
        for (const int edge : {widened.left, Right(widened)}) {
          ASSERT_TRUE(edge % cell == 0 || edge == kWidth)
              << testing::PrintToString(r) << " at " << At(dpi) << " gives "
              << testing::PrintToString(widened);
        }
      }
    }
  }
}

TEST(DpiScaleTest, WhatCoversADeviceRectangleIsPutOverAllOfIt) {
  struct Case {
    int dpi;
    Rect device;
    std::optional<Rect> cover;  // none when nothing of the surface is there
  };
  // The near edges round down to logical pixels, the far edges round up, and the result is cut to
  // the surface. At 144 dpi device column 1 spans 0.67 to 1.33 and needs logical columns 0 and 1.
  // Column 700 lies at 466, past the width of 421, so nothing is left.
  const Case cases[] = {
      {96, {10, 20, 30, 40}, Rect{10, 20, 30, 40}},
      {144, {0, 0, 632, 239}, Rect{0, 0, kWidth, kHeight}},
      {144, {1, 1, 1, 1}, Rect{0, 0, 2, 2}},
      {144, {3, 3, 3, 3}, Rect{2, 2, 2, 2}},
      {144, {-3, -3, 6, 6}, Rect{0, 0, 2, 2}},
      {120, {5, 0, 1, 1}, Rect{4, 0, 1, 1}},
      {192, {1, 1, 2, 2}, Rect{0, 0, 2, 2}},
      {96, {400, 150, 50, 50}, Rect{400, 150, 21, 9}},
      {144, {700, 0, 10, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Rect cover = DpiScale(c.dpi).CoverOnSurface(c.device, kWidth, kHeight);
    if (c.cover) {
      EXPECT_EQ(cover, *c.cover) << testing::PrintToString(c.device) << " at " << At(c.dpi);
    } else {
      // Just emptiness is asked for, so the position of an empty cover is left open.
      EXPECT_TRUE(cover.Empty()) << testing::PrintToString(c.device) << " at " << At(c.dpi)
                                 << " gives " << testing::PrintToString(cover);
    }
  }
  // Everywhere on the window: the cover, widened to cells as it is put on
  // the screen, reaches every device pixel that asked to be painted.
  for (const int dpi : kDensities) {
    const DpiScale scale(dpi);
    // The window's device size comes from the same rounding as any other edge. At 144 dpi the
    // width 421 gives 631.5 and so 632, and the last column, 631, must still be reached.
    const int deviceWidth = scale.ToDevice(kWidth);
    const int deviceHeight = scale.ToDevice(kHeight);
    for (int left = 0; left < deviceWidth; ++left) {
      for (int width = 1; left + width <= deviceWidth && width <= 4; ++width) {
        // Squares of 1 to 4 pixels resting on the bottom edge, so the vertical cut at the surface
        // takes part each time.
        const Rect device{left, deviceHeight - width, width, width};
        const Rect cover = scale.CoverOnSurface(device, kWidth, kHeight);
        // The order matters: cover in logical pixels, widen to cells, then convert back. At 120
        // dpi device column 5 is covered by logical 4 to 5, widened to 4 to 8 and put at device 5
        // to 10.
        const Rect put = scale.ToDevice(scale.WidenedToCells(cover, kWidth, kHeight));
        ASSERT_TRUE(Contains(put, device)) << testing::PrintToString(device) << " at " << At(dpi)
                                           << " puts " << testing::PrintToString(put);
      }
    }
  }
}

}  // namespace
}  // namespace framework
