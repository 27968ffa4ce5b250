// Platform-free graphics types shared by the core and every backend.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framework {

// 0x00BBGGRR, as the Windows GDI lays out a COLORREF.
using TColor = std::uint32_t;

constexpr TColor RgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GreenOf(TColor c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(TColor c) { return static_cast<std::uint8_t>(c >> 16); }

constexpr TColor clBlack = RgbColor(0, 0, 0);
constexpr TColor clWhite = RgbColor(255, 255, 255);
constexpr TColor clBtnFace = RgbColor(240, 240, 240);
constexpr TColor clWindowText = RgbColor(0, 0, 0);

struct TPoint {
  int x = 0;
  int y = 0;
};

enum class TPixelFormat { pfDevice, pf24bit };

// An off-screen picture whose rows are written whole through ScanLine.
// In 24-bit format a pixel is three bytes in blue, green, red order and row 0
// is the top row: the layout of a top-down Windows DIB, so a backend can hand
// the rows to the window system without converting them.
class TBitmap {
 public:
  TBitmap() = default;

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes from one scanline to the next (DIB rows are padded to 4 bytes).
  std::size_t Pitch() const { return pitch_; }

  void SetPixelFormat(TPixelFormat format);
  void SetWidth(int width);
  void SetHeight(int height);

  std::uint8_t* ScanLine(int row) {
    assert(row >= 0 && row < height_ && "scanline row out of range");
    return pixels_.data() + static_cast<std::size_t>(row) * pitch_;
  }
  const std::uint8_t* ScanLine(int row) const {
    assert(row >= 0 && row < height_ && "scanline row out of range");
    return pixels_.data() + static_cast<std::size_t>(row) * pitch_;
  }

  // Colour of one pixel; for tests and screenshots, never for drawing.
  TColor Pixel(int x, int y) const {
    assert(x >= 0 && x < width_);
    const std::uint8_t* p = ScanLine(y) + static_cast<std::size_t>(x) * 3;
    return RgbColor(p[2], p[1], p[0]);
  }

 private:
  void Resize();

  TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
  int width_ = 0;
  int height_ = 0;
  std::size_t pitch_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace framework
