// The framework's own bitmap face: the label pixels every backend without a
// raster "Terminal" shows, white only where a glyph is and nothing else touched.
#include "framework/bitmap_face.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace framework {
namespace {

constexpr TColor kBand = RgbColor(0, 0, 160);
// This value differs from each channel of the band colour and from the 0xff of white and of an
// opaque fourth byte, so a stray write of one of those changes a guard byte.
constexpr std::uint8_t kGuard = 0xa5;

// A picture of one colour inside a larger buffer whose guard bytes show any
// write outside it.
class GuardedSurface {
 public:
  // Each row has 8 guard bytes after its pixels, and a whole guard row lies above the picture and
  // another below it. A 5 by 7 Bgr24 surface has a pitch of 5 * 3 + 8 = 23 bytes and a buffer of
  // 23 * 9 = 207. pitch_ is computed from bpp_ and buffer_ from pitch_, so the members must stay
  // declared in that order.
  GuardedSurface(int width, int height, PixelLayout layout = PixelLayout::Bgr24)
      : width_(width),
        height_(height),
        layout_(layout),
        bpp_(BytesPerPixel(layout)),
        pitch_(width * bpp_ + 8),
        buffer_(static_cast<std::size_t>(pitch_) * (height + 2), kGuard) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, kBand);
  }

  // The surface points into buffer_, so it must not be used once this object is gone. Its pitch is
  // larger than a row of pixels, which shows up drawing code that steps by the width instead.
  Surface Rows() { return {Origin(), static_cast<std::size_t>(pitch_), layout_, width_, height_}; }

  // Reads red first for Rgbx32 and blue first for the other two layouts, the reverse of what Set
  // does. The coordinates are not checked.
  TColor Pixel(int x, int y) const {
    const std::uint8_t* p = Origin() + y * pitch_ + x * bpp_;
    if (layout_ == PixelLayout::Rgbx32) return RgbColor(p[0], p[1], p[2]);
    return RgbColor(p[2], p[1], p[0]);
  }
  // Meaningful for the 4-byte layouts alone: with 3 bytes a pixel the offset lands on the next
  // pixel or on a guard byte.
  std::uint8_t Fourth(int x, int y) const { return Origin()[y * pitch_ + x * bpp_ + 3]; }

  bool GuardsIntact() const {
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      // Counted from the first pixel, so the guard row above comes out negative and has to be
      // ruled out before the division and remainder can serve as row and column. With a pitch of
      // 23 and 15 bytes of pixels a row, byte 23 is offset 0 and inside, while byte 38 is offset
      // 15 and a guard.
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - pitch_;
      const bool inside = at >= 0 && at / pitch_ < height_ && at % pitch_ < width_ * bpp_;
      if (!inside && buffer_[i] != kGuard) return false;
    }
    return true;
  }

  // The pixels as text: '#' for white, '.' for the band colour.
  std::vector<std::string> Art() const {
    std::vector<std::string> art;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) {
        const TColor c = Pixel(x, y);
        // A colour that is neither, such as the band with red and blue swapped, becomes '?' and so
        // cannot match art made of '#' and '.'.
        row += c == clWhite ? '#' : c == kBand ? '.' : '?';
      }
      art.push_back(row);
    }
    return art;
  }

 private:
  std::uint8_t* Origin() { return buffer_.data() + pitch_; }
  const std::uint8_t* Origin() const { return buffer_.data() + pitch_; }
  void Set(int x, int y, TColor c) {
    std::uint8_t* p = Origin() + y * pitch_ + x * bpp_;
    const bool rgb = layout_ == PixelLayout::Rgbx32;
    p[0] = rgb ? RedOf(c) : BlueOf(c);
    p[1] = GreenOf(c);
    p[2] = rgb ? BlueOf(c) : RedOf(c);
    // The byte starts opaque, so a draw that clears it can be seen through Fourth.
    if (bpp_ == 4) p[3] = 0xff;
  }

  int width_, height_;
  PixelLayout layout_;
  int bpp_, pitch_;
  std::vector<std::uint8_t> buffer_;
};

TFont Terminal(int points) {
  TFont font;
  font.Name = "Terminal";
  font.Size = points;
  return font;
}

// The labels as the sheet shows them, one pixel a character.
struct LabelCase {
  const char* text;
  // Seven rows of equal length, five columns a character: 30 columns for the first label and 65
  // for the second. The test reads rows 0 to 6 without checking that they exist.
  std::vector<std::string> art;
};

const LabelCase kLabels[] = {
    {"Ptn[0]",
     {"###...#.........###...#...###.",  //
      "#..#..#.........#....#.#....#.",  //
      "#..#.###..###...#....#.#....#.",  //
      "###...#...#..#..#....#.#....#.",  //
      "#.....#...#..#..#....#.#....#.",  //
      "#......##.#..#..###...#...###.",  //
      ".............................."}},
    {"TumbrixPtn[7]",
     {".###...........#...........#.......###...#.........###.####..###.",  //
      "..#............#...................#..#..#.........#......#....#.",  //
      "..#..#..#.#.#..###..###...##..#..#.#..#.###..###...#.....#.....#.",  //
      "..#..#..#.####.#..#.#..#...#...##..###...#...#..#..#.....#.....#.",  //
      "..#..#..#.#..#.#..#.#......#...##..#.....#...#..#..#....#......#.",  //
      "..#...###.#..#.###..#.....###.#..#.#......##.#..#..###..#....###.",  //
      "................................................................."}},
};

TEST(BitmapFace, DrawsTheLabelsPixelForPixelInEveryPixelLayout) {
  const BitmapFace face = *StandInFaceFor(Terminal(6), SystemFace::Substitute);
  for (const LabelCase& label : kLabels) {
    for (PixelLayout layout : {PixelLayout::Bgr24, PixelLayout::Xrgb32, PixelLayout::Rgbx32}) {
      const int bpp = BytesPerPixel(layout);
      const int width = face.TextWidth(label.text);
      // This has to hold before going on, because the width also sizes the surface and says how
      // many characters of each expected row are replaced.
      ASSERT_EQ(width, static_cast<int>(label.art[0].size())) << label.text;
      ASSERT_EQ(face.TextHeight(), 7);
      // A margin of band colour all round: nothing outside the glyphs changes.
      GuardedSurface surface(width + 4, 11, layout);
      face.Draw(surface.Rows(), 2, 2, label.text, clWhite);
      // Starts as a field of band colour and gets the art laid in at column 2, row 2, where Draw
      // was told to put it. For "Ptn[0]" that is 34 by 11, with columns 2 to 31 of rows 2 to 8
      // replaced.
      std::vector<std::string> want(11, std::string(width + 4, '.'));
      for (int y = 0; y < 7; ++y) want[2 + y].replace(2, width, label.art[y]);
      EXPECT_EQ(surface.Art(), want) << label.text << ", layout " << static_cast<int>(layout);
      EXPECT_TRUE(surface.GuardsIntact());
      if (bpp == 4) {
        // Pixel 3,2 is the label's pixel 1,0, which is set in both labels, so the byte belongs to
        // a pixel that was coloured.
        EXPECT_EQ(surface.Fourth(3, 2), 0xff) << "a 32-bit pixel stays opaque";
      }
    }
  }
}

// Every channel its own value, so a layout's channels in the wrong order show.
TEST(BitmapFace, DrawsInTheGivenColourInEveryPixelLayout) {
  for (PixelLayout layout : {PixelLayout::Bgr24, PixelLayout::Xrgb32, PixelLayout::Rgbx32}) {
    GuardedSurface surface(30, 7, layout);
    StandInFaceFor(Terminal(6), SystemFace::Substitute)
        ->Draw(surface.Rows(), 0, 0, "Ptn[0]", RgbColor(1, 2, 3));
    // In the art of "Ptn[0]" pixel 0,0 is set and pixel 1,1 is not, so one shows the text colour
    // and the other the untouched band.
    EXPECT_EQ(surface.Pixel(0, 0), RgbColor(1, 2, 3)) << "layout " << static_cast<int>(layout);
    EXPECT_EQ(surface.Pixel(1, 1), kBand) << "layout " << static_cast<int>(layout);
  }
}

// Each pixel of the 6-point face becomes a whole block at twice the size.
TEST(BitmapFace, TwelvePointsDrawEachPixelAsATwoByTwoBlock) {
  const BitmapFace small = *StandInFaceFor(Terminal(6), SystemFace::Substitute);
  const BitmapFace large = *StandInFaceFor(Terminal(12), SystemFace::Substitute);
  ASSERT_EQ(large.TextWidth("Ptn[3]"), 2 * small.TextWidth("Ptn[3]"));
  ASSERT_EQ(large.TextHeight(), 14);
  // Six characters of five columns fill both surfaces exactly, so the loop below compares whole
  // pictures.
  GuardedSurface one(30, 7, PixelLayout::Xrgb32), two(60, 14, PixelLayout::Xrgb32);
  small.Draw(one.Rows(), 0, 0, "Ptn[3]", clWhite);
  large.Draw(two.Rows(), 0, 0, "Ptn[3]", clWhite);
  // Integer division maps a block of four pixels to one: 4,2 and 5,3 are both held to pixel 2,1 of
  // the small face.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(two.Pixel(x, y), one.Pixel(x / 2, y / 2)) << "pixel " << x << "," << y;
}

// Text partly outside the picture is cut at its edges, like any drawing.
TEST(BitmapFace, ClipsAtEveryEdge) {
  const BitmapFace face = *StandInFaceFor(Terminal(6), SystemFace::Substitute);
  // The text is 50 pixels wide and starts at 5, so this reference is itself cut at its right edge,
  // 40. Every window below lies within its 40 by 11 pixels, which keeps the lookups in range.
  GuardedSurface whole(40, 11);
  face.Draw(whole.Rows(), 5, 2, "TumbrixPtn", clWhite);
  // The first window cuts the text on all four sides, the second keeps one column of it, the third
  // starts in the middle of the text, and the last meets just the glyphs' blank bottom row.
  const struct {
    int left, top, width, height;
  } windows[] = {{7, 3, 20, 5}, {0, 0, 6, 4}, {30, 6, 10, 5}, {0, 8, 40, 3}};
  for (const auto& w : windows) {
    GuardedSurface part(w.width, w.height);
    // Moving the text by the window's corner makes the start negative where the window begins
    // inside it: -2,-1 for the first window.
    face.Draw(part.Rows(), 5 - w.left, 2 - w.top, "TumbrixPtn", clWhite);
    EXPECT_TRUE(part.GuardsIntact()) << "window at " << w.left << "," << w.top;
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x)
        ASSERT_EQ(part.Pixel(x, y), whole.Pixel(w.left + x, w.top + y))
            << "window at " << w.left << "," << w.top << ", pixel " << x << "," << y;
  }
}

TEST(BitmapFace, CharactersItLacksTakeOneCellEachAndShowAQuestionMark) {
  const BitmapFace face = *StandInFaceFor(Terminal(6), SystemFace::Substitute);
  // The string has 8 bytes but 6 characters, as each accented letter takes two bytes in UTF-8.
  // Counting bytes would give 40 instead of 30.
  EXPECT_EQ(face.TextWidth("r\xC3\xA9sum\xC3\xA9"), 6 * 5);
  GuardedSurface unknown(5, 7), question(5, 7);
  face.Draw(unknown.Rows(), 0, 0, "\xC3\xA9", clWhite);
  face.Draw(question.Rows(), 0, 0, "?", clWhite);
  EXPECT_EQ(unknown.Art(), question.Art());
  // Without this, a face that drew nothing for either text would pass the comparison above.
  EXPECT_NE(unknown.Art(), GuardedSurface(5, 7).Art());
}

// When the framework draws a font itself, and how large: the one rule every
// backend's text goes through.
TEST(BitmapFace, StandsInForTerminalWhereTheSystemLacksItAndForEveryFontWhereItHasNoText) {
  TFont sans;  // MS Sans Serif, 8 points
  TFont courier = Terminal(12);
  // Built from Terminal(12), so that the name is the one thing in which it differs from the
  // Terminal 12 case.
  courier.Name = "Courier";
  struct Case {
    const char* what;
    TFont font;
    SystemFace system;
    int height;  // of the stand-in's cell; 0 for none
  } const cases[] = {
      {"Terminal, exact", Terminal(6), SystemFace::Exact, 0},
      {"Terminal, substitute", Terminal(6), SystemFace::Substitute, 7},
      {"Terminal 12, substitute", Terminal(12), SystemFace::Substitute, 14},
      {"Terminal, no text", Terminal(6), SystemFace::None, 7},
      {"MS Sans Serif, exact", sans, SystemFace::Exact, 0},
      {"MS Sans Serif, substitute", sans, SystemFace::Substitute, 0},
      {"MS Sans Serif, no text", sans, SystemFace::None, 7},
      {"Courier 12, substitute", courier, SystemFace::Substitute, 0},
      {"Courier 12, no text", courier, SystemFace::None, 14},
  };
  for (const Case& c : cases) {
    const std::optional<BitmapFace> face = StandInFaceFor(c.font, c.system);
    // An absent face counts as height 0, which no real cell has. The 8-point sans font gets the
    // same 7-pixel cell as 6 points, and 12 points gets the doubled one.
    EXPECT_EQ(face ? face->TextHeight() : 0, c.height) << c.what;
  }
}

}  // namespace
}  // namespace framework
