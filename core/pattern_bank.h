// The frame bitmap and the bank of eighteen precomputed row patterns every
// picture is assembled from. All per-pixel work happens in BuildBank, once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/graphics.h"

namespace tumbrix {

constexpr int PictureWidth = 256;
constexpr int PictureHeight = 128;
constexpr std::size_t RowBytes = PictureWidth * 3;  // one row pattern
constexpr std::size_t RowMapSize = PictureHeight;

// Where the picture stands on the main window's client area.
constexpr framework::TPoint PictureOrigin{15, 15};

// Byte values of a row pattern's pixels.
constexpr std::uint8_t GapByte = 0;
constexpr std::uint8_t DarkLampByte = 16;
constexpr std::uint8_t LitBlueByte = 255;

// Which Ptn row lights column class m, and which class TumbrixPtn adds at each
// step. Kept as two tables on purpose: each is read where it is meant.
extern const std::int32_t ColumnToPattern[8];
extern const std::int32_t FillOrder[8];

// A row pattern: a heap buffer of RowBytes bytes.
using RowPattern = std::uint8_t*;

// The window unit's module-level state, handed to the core by reference so
// that tests can build and inspect their own.
struct CoreState {
  framework::TBitmap*& FrameBitmap;
  RowPattern (&TumbrixPtn)[8];
  RowPattern (&Ptn)[10];
  std::uint8_t*& RowMap;
  bool& Running;
  bool& StepFlag;
  bool& StopFlag;
};

// Creates FrameBitmap, computes Ptn and TumbrixPtn and a zeroed RowMap.
void BuildBank(const CoreState& s);
// Frees everything BuildBank made; safe on a partly built bank.
void ReleaseBank(const CoreState& s);

// The one way rows reach the bitmap: a whole 768-byte copy.
void CopyRow(framework::TBitmap& bitmap, int row, const std::uint8_t* pattern);

}  // namespace tumbrix
