// Pictures as the tests compare them: a fingerprint, and pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "core/pattern_bank.h"

namespace tumbrix::testing {

// A cheap fingerprint of a bitmap, a core picture or a whole window: the
// library's string hash of each row, folded FNV-style. Storms hash every
// frame, so this must be fast even in an unoptimised, sanitized build.
std::uint64_t PictureHash(const framework::TBitmap& bitmap);

// Picture-area pixels of the client image against a core bitmap; reports the
// first row and column that differ. `columns` limits the compared width.
::testing::AssertionResult PictureShows(const framework::TBitmap& client,
                                        const framework::TBitmap& expected, int firstRow,
                                        int lastRow, int columns = PictureWidth);

}  // namespace tumbrix::testing
