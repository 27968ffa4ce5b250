#include "core/pattern_bank.h"

#include <algorithm>
#include <cstring>

namespace tumbrix {

const std::int32_t ColumnToPattern[8] = {8, 1, 5, 3, 4, 7, 2, 6};
const std::int32_t FillOrder[8] = {1, 6, 3, 4, 2, 7, 5, 0};

namespace {

bool IsGap(int pixel) { return pixel % 3 == 0; }
int ColumnClass(int pixel) { return (pixel / 3) % 8; }

void LightPixel(RowPattern row, int pixel) { row[pixel * 3] = LitBlueByte; }

}  // namespace

void BuildBank(const CoreState& s) {
  s.FrameBitmap = new framework::TBitmap;
  s.FrameBitmap->SetPixelFormat(framework::TPixelFormat::pf24bit);
  s.FrameBitmap->SetWidth(PictureWidth);
  s.FrameBitmap->SetHeight(PictureHeight);

  for (RowPattern& row : s.Ptn) {
    row = new std::uint8_t[RowBytes];
    std::memset(row, DarkLampByte, RowBytes);
    for (int d = 0; d < PictureWidth; d += 3) std::memset(row + d * 3, GapByte, 3);
  }
  for (int d = 0; d < PictureWidth; ++d) {
    if (IsGap(d)) continue;
    LightPixel(s.Ptn[ColumnToPattern[ColumnClass(d)]], d);
    LightPixel(s.Ptn[9], d);
  }

  // Copies the finished blank row, so this must follow the Ptn loops.
  for (int i = 0; i < 8; ++i) {
    s.TumbrixPtn[i] = new std::uint8_t[RowBytes];
    std::memcpy(s.TumbrixPtn[i], s.Ptn[0], RowBytes);
    for (int e = 0; e <= i; ++e) {
      for (int d = 0; d < PictureWidth; ++d) {
        if (!IsGap(d) && ColumnClass(d) == FillOrder[e]) LightPixel(s.TumbrixPtn[i], d);
      }
    }
  }

  s.RowMap = new std::uint8_t[RowMapSize];
  std::memset(s.RowMap, 0, RowMapSize);
}

void ReleaseBank(const CoreState& s) {
  delete[] s.RowMap;
  s.RowMap = nullptr;
  for (RowPattern& row : s.TumbrixPtn) {
    delete[] row;
    row = nullptr;
  }
  for (RowPattern& row : s.Ptn) {
    delete[] row;
    row = nullptr;
  }
  delete s.FrameBitmap;
  s.FrameBitmap = nullptr;
}

void CopyRow(framework::TBitmap& bitmap, int row, const std::uint8_t* pattern) {
  // Not memcpy: with a constant size the compiler inlines it as a slow string
  // move, where the library's vectorised copy is about half again as fast.
  std::copy_n(pattern, RowBytes, bitmap.ScanLine(row));
}

}  // namespace tumbrix
