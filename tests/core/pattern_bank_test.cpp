/*
 * Checks the 18 pattern rows that a new core's bank holds, ten Ptn and eight TumbrixPtn, byte by
 * byte. A row is 85 cells of three pixels, a black gap and two lamp pixels, plus a last gap at
 * pixel 255; the cell number modulo 8 is the cell's class. Several tests gather the rows through
 * AllRows, and the last two look at the bank's bitmap, row map and release.
 */
#include <gtest/gtest.h>

#include "support/core_fixture.h"

namespace tumbrix {
namespace {

using testing::OwnedCore;

// Skips the gaps and reads each lamp pixel's first byte, blue in the bitmap's BGR order; a full
// row counts 85 * 2 = 170.
int LitLamps(const std::uint8_t* row) {
  int lit = 0;
  for (int d = 0; d < PictureWidth; ++d)
    if (d % 3 != 0 && row[d * 3] == LitBlueByte) ++lit;
  return lit;
}

bool CellZeroLit(const std::uint8_t* row) { return row[3] == LitBlueByte && row[6] == LitBlueByte; }

struct NamedRow {
  std::string name;
  // Points into the core's bank, so it is valid only until the bank is released.
  const std::uint8_t* row;
};

std::vector<NamedRow> AllRows(const OwnedCore& c) {
  std::vector<NamedRow> rows;
  for (int k = 0; k < 10; ++k) rows.push_back({"Ptn[" + std::to_string(k) + "]", c.Ptn[k]});
  for (int i = 0; i < 8; ++i)
    rows.push_back({"TumbrixPtn[" + std::to_string(i) + "]", c.TumbrixPtn[i]});
  return rows;
}

TEST(PatternBank, LitLampCountsOfEveryRow) {
  OwnedCore c;
  // With 85 cells in 8 classes, classes 0 to 4 have 11 cells and 22 lamps, classes 5 to 7 have 10
  // and 20. TumbrixPtn adds up the Ptn counts: 22, then 22 + 20 = 42, then 42 + 22 = 64.
  const int expected[18] = {0,  22, 20, 22, 22,  22,  20,  20, 22, 170,  // Ptn
                            22, 42, 64, 86, 108, 128, 148, 170};         // TumbrixPtn
  const auto rows = AllRows(c);
  for (std::size_t r = 0; r < rows.size(); ++r)
    EXPECT_EQ(LitLamps(rows[r].row), expected[r]) << rows[r].name;
}

TEST(PatternBank, GapsBlackLampsGreyOrBlue) {
  OwnedCore c;
  for (const auto& [name, row] : AllRows(c)) {
    for (int d = 0; d < PictureWidth; ++d) {
      const std::uint8_t* px = row + d * 3;
      if (d % 3 == 0) {
        EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0) << name << " gap pixel " << d;
      } else {
        EXPECT_TRUE(px[0] == DarkLampByte || px[0] == LitBlueByte) << name << " pixel " << d;
        EXPECT_TRUE(px[1] == DarkLampByte && px[2] == DarkLampByte) << name << " pixel " << d;
      }
    }
  }
}

TEST(PatternBank, EachPtnLightsWholeClassesFromTheTable) {
  OwnedCore c;
  for (int m = 0; m < 8; ++m) {
    const int k = ColumnToPattern[m];
    for (int d = 1; d < 255; ++d) {
      if (d % 3 == 0) continue;
      // Pixel 26 is in cell 8, which is class 0 again.
      const bool inClass = (d / 3) % 8 == m;
      EXPECT_EQ(c.Ptn[k][d * 3] == LitBlueByte, inClass) << "Ptn[" << k << "] pixel " << d;
    }
  }
  // Ptn[e+1] lights the class FillOrder[e] adds.
  for (int e = 0; e < 8; ++e) EXPECT_EQ(ColumnToPattern[FillOrder[e]], e + 1) << "step " << e;
}

TEST(PatternBank, TumbrixRowsAccumulateThePtnRows) {
  OwnedCore c;
  EXPECT_TRUE(std::memcmp(c.TumbrixPtn[0], c.Ptn[1], RowBytes) == 0);
  EXPECT_TRUE(std::memcmp(c.TumbrixPtn[7], c.Ptn[9], RowBytes) == 0);
  for (int i = 0; i < 8; ++i) {
    for (int d = 0; d < PictureWidth; ++d) {
      bool lit = false;
      for (int k = 1; k <= i + 1; ++k) lit = lit || c.Ptn[k][d * 3] == LitBlueByte;
      EXPECT_EQ(c.TumbrixPtn[i][d * 3] == LitBlueByte, lit)
          << "TumbrixPtn[" << i << "] pixel " << d;
    }
  }
}

TEST(PatternBank, CellZeroLitOnlyInFullAndClassZeroRows) {
  OwnedCore c;
  for (const auto& [name, row] : AllRows(c)) {
    // Class 0 is filled last, by Ptn[8], so of the TumbrixPtn rows only the eighth lights cell 0.
    const bool expected = name == "Ptn[8]" || name == "Ptn[9]" || name == "TumbrixPtn[7]";
    EXPECT_EQ(CellZeroLit(row), expected) << name;
  }
}

TEST(PatternBank, BuildGivesA24BitPictureAndZeroedRowMap) {
  OwnedCore c;
  ASSERT_NE(c.FrameBitmap, nullptr);
  EXPECT_EQ(c.FrameBitmap->PixelFormat(), framework::TPixelFormat::pf24bit);
  EXPECT_EQ(c.FrameBitmap->Width(), 256);
  EXPECT_EQ(c.FrameBitmap->Height(), 128);
  // 256 pixels of 3 bytes, with the next row at the higher address: rows lie top-down without
  // padding.
  EXPECT_EQ(c.FrameBitmap->ScanLine(1) - c.FrameBitmap->ScanLine(0), 768);
  for (std::size_t j = 0; j < RowMapSize; ++j) EXPECT_EQ(c.RowMap[j], 0) << "RowMap[" << j << "]";
}

TEST(PatternBank, ReleaseFreesEverythingAndToleratesAPartialBank) {
  OwnedCore c;
  ReleaseBank(c.state);
  EXPECT_EQ(c.FrameBitmap, nullptr);
  EXPECT_EQ(c.RowMap, nullptr);
  for (auto* row : c.Ptn) EXPECT_EQ(row, nullptr);
  for (auto* row : c.TumbrixPtn) EXPECT_EQ(row, nullptr);
  // A bank that failed half-way has null rows left; releasing it must be harmless.
  c.Ptn[0] = new std::uint8_t[RowBytes];
  // This release meets one live row among 17 null ones, a null bitmap and a null row map.
  ReleaseBank(c.state);
  EXPECT_EQ(c.Ptn[0], nullptr);
}

}  // namespace
}  // namespace tumbrix
