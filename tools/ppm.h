// Writes a 24-bit bitmap as a binary PPM picture, the simplest file
// ImageMagick turns into PNG or GIF.
#pragma once

#include <cstdio>
#include <string>

#include "framework/graphics.h"

inline bool WritePpm(const std::string& path, const framework::TBitmap& bitmap) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", bitmap.Width(), bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* bgr = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, bgr += 3) {
      const std::uint8_t rgb[3] = {bgr[2], bgr[1], bgr[0]};
      std::fwrite(rgb, 1, sizeof rgb, file);
    }
  }
  return std::fclose(file) == 0;
}
