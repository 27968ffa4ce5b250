/*
 * Draws text from a table of glyph bitmaps straight into a surface's pixels, and decides when the
 * framework does so in place of the window system. Measuring and drawing both count one cell per
 * UTF-8 character, so the reported width matches the cells drawn.
 */
#include "framework/bitmap_face.h"

#include <algorithm>
#include <cstring>

namespace framework {

namespace {

#include "framework/bitmap_face_5x7.inc"

// "Terminal" at 6 points is a cell eight pixels high: the 5x7 glyphs and a
// row of leading.
constexpr int kStandInPixelHeight = 8;

// Text is UTF-8: one cell per character, continuation bytes take none.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }

const std::uint8_t* GlyphOf(char c) {
  // The range check comes before the subtraction, which keeps the index inside kGlyphs.
  if (c < kFirstGlyph || c > kLastGlyph) c = '?';
  return kGlyphs[c - kFirstGlyph];
}

void Fill(const Surface& surface, int left, int top, int size, TColor color) {
  // Blocks are cut at all four edges, so text may start or end outside the surface.
  const int right = std::min(left + size, surface.width);
  const int bottom = std::min(top + size, surface.height);
  const int bytesPerPixel = BytesPerPixel(surface.layout);
  const std::uint32_t word = PixelOf(color, surface.layout);
  for (int y = std::max(top, 0); y < bottom; ++y) {
    std::uint8_t* row = surface.Row(y);
    for (int x = std::max(left, 0); x < right; ++x)
      std::memcpy(row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel, &word, bytesPerPixel);
  }
}

}  // namespace

int BitmapFace::TextWidth(std::string_view text) const {
  const auto cells = std::count_if(text.begin(), text.end(), StartsCharacter);
  return static_cast<int>(cells) * kGlyphWidth * scale_;
}

int BitmapFace::TextHeight() const { return kGlyphHeight * scale_; }

void BitmapFace::Draw(const Surface& surface, int x, int y, std::string_view text,
                      TColor color) const {
  int left = x;
  for (char c : text) {
    if (!StartsCharacter(c)) continue;
    const std::uint8_t* glyph = GlyphOf(c);
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        // The top bit is the leftmost column: gx 0 tests 0x80, gx 2 tests 0x20.
        if (glyph[gy] & (0x80u >> gx)) {
          Fill(surface, left + gx * scale_, y + gy * scale_, scale_, color);
        }
      }
    }
    left += kGlyphWidth * scale_;
  }
}

std::optional<BitmapFace> StandInFaceFor(const TFont& font, SystemFace system) {
  if (system == SystemFace::Exact) return std::nullopt;
  // SystemFace::None passes both tests, so there every font gets the bitmap face.
  if (system == SystemFace::Substitute && font.Name != "Terminal") return std::nullopt;
  // A pixel height of 20 gives 20 / 8 = scale 2; below 8 the quotient is 0, hence the minimum of
  // 1.
  return BitmapFace(std::max(1, font.PixelHeight() / kStandInPixelHeight));
}

}  // namespace framework
