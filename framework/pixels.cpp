/*
 * Moves pixels between 24-bit bitmaps and a window surface in one of three layouts. CopyPixels
 * walks the target rectangle row by row and hands each row to a plain copy or to a converter
 * chosen by the surface's layout; BitmapOf goes the other way, and FillSurface writes one colour
 * throughout. The Xrgb32 converter tries SSSE3 first and falls back to portable code, which also
 * finishes the pixels left over from the vector loop. Only Clip limits a rectangle to the client
 * area, so callers must pass coordinates that already fit.
 */
#include "framework/pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace framework {

// A 24-bit pixel's bytes (blue, green, red) are the first three of an xRGB32
// pixel's on a little-endian machine, so converting only inserts a fourth
// byte. Three words hold four pixels; SSSE3 expands sixteen pixels a step, at
// about twice a memcpy.
void BgrToXrgbPortable(const std::uint8_t* src, std::uint32_t* dst, int count) {
  constexpr std::uint32_t opaque = 0xff000000u;
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Each word also carries bytes of a neighbouring pixel. Pixel 1, for instance, has its blue in
    // the top byte of w0 and its green and red in the low half of w1. A stray neighbour byte can
    // land only in bits 24 to 31, where the OR with opaque turns it into 0xff, so no masking is
    // needed.
    for (; i + 4 <= count; i += 4, src += 12, dst += 4) {
      std::uint32_t w0, w1, w2;
      std::memcpy(&w0, src, 4);
      std::memcpy(&w1, src + 4, 4);
      std::memcpy(&w2, src + 8, 4);
      dst[0] = opaque | w0;
      dst[1] = opaque | (w0 >> 24) | (w1 << 8);
      dst[2] = opaque | (w1 >> 16) | (w2 << 16);
      dst[3] = opaque | (w2 >> 8);
    }
  }
  // Takes the last zero to three pixels, or the whole row on a big-endian machine.
  for (; i < count; ++i, src += 3, ++dst)
    *dst = opaque | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Four pixels from the low twelve bytes of a register.
__attribute__((target("ssse3"))) void StoreFour(std::uint32_t* dst, __m128i bytes) {
  // An index of -1 makes the shuffle write a zero byte, which the OR then fills with 0xff. Bytes
  // 12 to 15 of the input are ignored.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
}

// Call only after the processor check in BgrToXrgbFast: the target attribute lets these
// instructions be used whatever the build's baseline.
__attribute__((target("ssse3"))) void BgrToXrgbSsse3(const std::uint8_t* src, std::uint32_t* dst,
                                                     int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16, src += 48, dst += 16) {
    // The three loads read exactly the step's 48 bytes, never past the row. Pixels 4 to 7 are
    // bytes 12 to 23 and straddle a and b, so alignr joins the two from byte 12; pixels 8 to 11
    // start at byte 24, which is byte 8 of b.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    StoreFour(dst, a);
    StoreFour(dst + 4, _mm_alignr_epi8(b, a, 12));
    StoreFour(dst + 8, _mm_alignr_epi8(c, b, 8));
    StoreFour(dst + 12, _mm_srli_si128(c, 4));
  }
  // At most 15 pixels remain: a row of 37 takes two steps here and leaves 5.
  BgrToXrgbPortable(src, dst, count - i);
}

}  // namespace

bool BgrToXrgbFast(const std::uint8_t* src, std::uint32_t* dst, int count) {
  // The processor is asked once, on the first call, not for each row.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) BgrToXrgbSsse3(src, dst, count);
  return ssse3;
}
#else
bool BgrToXrgbFast(const std::uint8_t*, std::uint32_t*, int) { return false; }
#endif

// Reversing a 24-bit pixel's three bytes is a byte swap of the word holding
// them, shifted down; on a little-endian machine three words hold four pixels
// here too. The page's surface takes every picture this way.
void BgrToRgbx(const std::uint8_t* src, std::uint8_t* dst, int count) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint32_t opaque = 0xff000000u;
    for (; i + 4 <= count; i += 4, src += 12, dst += 16) {
      std::uint32_t w0, w1, w2;
      std::memcpy(&w0, src, 4);
      std::memcpy(&w1, src + 4, 4);
      std::memcpy(&w2, src + 8, 4);
      // For blue 10, green 20, red 30 the swap puts blue in the top byte, and the shift drops the
      // neighbour's byte, leaving 0x000a141e. Stored little-endian with opaque, that is 30, 20,
      // 10, 255.
      const std::uint32_t out[4] = {
          opaque | (__builtin_bswap32(w0) >> 8),
          opaque | (__builtin_bswap32((w0 >> 24) | (w1 << 8)) >> 8),
          opaque | (__builtin_bswap32((w1 >> 16) | (w2 << 16)) >> 8),
          opaque | (__builtin_bswap32(w2 >> 8) >> 8),
      };
      std::memcpy(dst, out, sizeof out);
    }
  }
  for (; i < count; ++i, src += 3, dst += 4) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    dst[3] = 0xff;
  }
}

namespace {

void BgrToXrgb(const std::uint8_t* src, std::uint32_t* dst, int count) {
  if (!BgrToXrgbFast(src, dst, count)) BgrToXrgbPortable(src, dst, count);
}

}  // namespace

// A rectangle at left -5, 20 wide, in a client 10 wide becomes left 0, width 10. The caller must
// move its source origin by the same 5 pixels.
Rect Clip(Rect rect, int width, int height) {
  const int left = std::max(rect.left, 0);
  const int top = std::max(rect.top, 0);
  const int right = std::min(rect.left + rect.width, width);
  const int bottom = std::min(rect.top + rect.height, height);
  // Rectangles that are empty or wholly outside end here, so no negative size is returned.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

void CopyPixels(const TBitmap& bitmap, int fromX, int fromY, const Surface& surface, Rect target) {
  const int bytes = BytesPerPixel(surface.layout);
  for (int row = 0; row < target.height; ++row) {
    const std::uint8_t* src = bitmap.ScanLine(fromY + row) + 3 * static_cast<std::size_t>(fromX);
    std::uint8_t* dst =
        surface.Row(target.top + row) + static_cast<std::size_t>(bytes) * target.left;
    switch (surface.layout) {
      case PixelLayout::Bgr24:
        std::memcpy(dst, src, 3 * static_cast<std::size_t>(target.width));
        break;
      case PixelLayout::Xrgb32:
        BgrToXrgb(src, reinterpret_cast<std::uint32_t*>(dst), target.width);
        break;
      case PixelLayout::Rgbx32:
        BgrToRgbx(src, dst, target.width);
        break;
    }
  }
}

void FillSurface(const Surface& surface, TColor color) {
  const std::uint8_t bgr[3] = {BlueOf(color), GreenOf(color), RedOf(color)};
  for (int y = 0; y < surface.height; ++y) {
    std::uint8_t* row = surface.Row(y);
    if (surface.layout == PixelLayout::Bgr24) {
      for (int x = 0; x < surface.width; ++x) std::memcpy(row + 3 * x, bgr, 3);
    } else {
      // PixelOf gives the colour as a whole word for either 32-bit layout, so one fill serves
      // both.
      std::fill_n(reinterpret_cast<std::uint32_t*>(row), surface.width,
                  PixelOf(color, surface.layout));
    }
  }
}

TBitmap BitmapOf(const Surface& surface) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  // Both sizes are set before any ScanLine pointer is taken, as each setter reallocates the
  // pixels.
  bitmap.SetWidth(surface.width);
  bitmap.SetHeight(surface.height);
  for (int y = 0; y < surface.height; ++y) {
    const std::uint8_t* src = surface.Row(y);
    std::uint8_t* dst = bitmap.ScanLine(y);
    if (surface.layout == PixelLayout::Bgr24) {
      std::memcpy(dst, src, 3 * static_cast<std::size_t>(surface.width));
      continue;
    }
    if (surface.layout == PixelLayout::Rgbx32) {
      for (int x = 0; x < surface.width; ++x, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
      continue;
    }
    for (int x = 0; x < surface.width; ++x, src += 4, dst += 3) {
      // Shifting the word finds blue in its low byte whatever the machine's byte order; the fourth
      // byte is dropped.
      std::uint32_t word;
      std::memcpy(&word, src, 4);
      dst[0] = static_cast<std::uint8_t>(word);
      dst[1] = static_cast<std::uint8_t>(word >> 8);
      dst[2] = static_cast<std::uint8_t>(word >> 16);
    }
  }
  return bitmap;
}

}  // namespace framework
