#include "framework/graphics.h"

#include <stdexcept>

namespace framework {

void TBitmap::SetPixelFormat(TPixelFormat format) {
  pixelFormat_ = format;
  Resize();
}

void TBitmap::SetWidth(int width) {
  if (width < 0) throw std::invalid_argument("bitmap width must not be negative");
  width_ = width;
  Resize();
}

void TBitmap::SetHeight(int height) {
  if (height < 0) throw std::invalid_argument("bitmap height must not be negative");
  height_ = height;
  Resize();
}

void TBitmap::Resize() {
  // Every format is stored as 24-bit rows; only the pitch depends on the width.
  pitch_ = (static_cast<std::size_t>(width_) * 3 + 3) & ~static_cast<std::size_t>(3);
  pixels_.assign(pitch_ * static_cast<std::size_t>(height_), 0);
}

}  // namespace framework
