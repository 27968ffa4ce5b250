// A window's retained client surface, as the framework writes into it and a
// backend shows it, and the rectangles that address it.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "framework/graphics.h"

namespace framework {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
};

// How a surface stores a pixel.
enum class PixelLayout {
  Bgr24,   // three bytes, blue, green, red: TBitmap's own rows
  Xrgb32,  // one native-endian 32-bit word 0xffRRGGBB
  Rgbx32,  // four bytes, red, green, blue, 255: a web canvas's own image data
};

constexpr int BytesPerPixel(PixelLayout layout) { return layout == PixelLayout::Bgr24 ? 3 : 4; }

// A colour as an opaque Xrgb32 pixel.
constexpr std::uint32_t XrgbOf(TColor c) {
  return 0xff000000u | (std::uint32_t{RedOf(c)} << 16) | (std::uint32_t{GreenOf(c)} << 8) |
         BlueOf(c);
}

// A colour as an opaque pixel of `layout`: the native-endian word whose first
// BytesPerPixel(layout) bytes are the pixel's, so one store or memcpy writes it.
constexpr std::uint32_t PixelOf(TColor c, PixelLayout layout) {
  if (layout == PixelLayout::Xrgb32) return XrgbOf(c);
  const bool rgb = layout == PixelLayout::Rgbx32;
  const std::uint32_t bytes[4] = {rgb ? RedOf(c) : BlueOf(c), GreenOf(c),
                                  rgb ? BlueOf(c) : RedOf(c), rgb ? 0xffu : 0u};
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i)
    word |= bytes[i] << (8 * (std::endian::native == std::endian::little ? i : 3 - i));
  return word;
}

// Rows of `pitch` bytes, row 0 at the top, one pixel per logical pixel.
struct Surface {
  std::uint8_t* bits = nullptr;
  std::size_t pitch = 0;
  PixelLayout layout = PixelLayout::Xrgb32;
  int width = 0;
  int height = 0;

  std::uint8_t* Row(int y) const {
    assert(y >= 0 && y < height && "surface row out of range");
    return bits + static_cast<std::size_t>(y) * pitch;
  }
};

}  // namespace framework
