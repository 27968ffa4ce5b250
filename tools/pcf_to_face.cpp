// Turns a fixed-width X11 bitmap font (PCF, as Debian's xfonts-base installs
// it, uncompressed) into the glyph table framework/bitmap_face.cpp draws from:
//
//   gzip -dc /usr/share/fonts/X11/misc/5x7-ISO8859-1.pcf.gz |
//     pcf_to_face 5x7-ISO8859-1.pcf.gz >framework/bitmap_face_5x7.inc
//
// The argument names the font in the table's heading.
// Only printable ASCII is taken, in one cell of the font's advance by its
// ascent plus descent; cells wider than eight pixels are refused.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr std::uint32_t kAccelerators = 1u << 1;
constexpr std::uint32_t kMetrics = 1u << 2;
constexpr std::uint32_t kBitmaps = 1u << 3;
constexpr std::uint32_t kEncodings = 1u << 5;
constexpr std::uint32_t kBdfAccelerators = 1u << 8;

constexpr std::uint32_t kByteOrderMsbFirst = 1u << 2;
constexpr std::uint32_t kBitOrderMsbFirst = 1u << 3;
constexpr std::uint32_t kCompressedMetrics = 0x100;

constexpr int kFirst = 0x20;
constexpr int kLast = 0x7e;

struct Metrics {
  int left = 0, right = 0, advance = 0, ascent = 0, descent = 0;
};

// Reads a table's values in the byte order its format word names.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}

  // Positions at a table and reads its format word, always least significant byte first.
  std::uint32_t OpenTable(std::size_t offset) {
    at_ = offset;
    msbFirst_ = false;
    const std::uint32_t format = U32();
    msbFirst_ = (format & kByteOrderMsbFirst) != 0;
    return format;
  }
  void Seek(std::size_t offset) { at_ = offset; }
  std::size_t At() const { return at_; }

  std::uint8_t U8() {
    if (at_ >= data_.size()) throw std::runtime_error("the font file is cut short");
    return data_[at_++];
  }
  std::uint32_t U32() {
    std::uint32_t b[4] = {U8(), U8(), U8(), U8()};
    return msbFirst_ ? b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]
                     : b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0];
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint16_t U16() {
    const std::uint16_t b0 = U8(), b1 = U8();
    return static_cast<std::uint16_t>(msbFirst_ ? b0 << 8 | b1 : b1 << 8 | b0);
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t at_ = 0;
  bool msbFirst_ = false;
};

struct Table {
  std::uint32_t format = 0;
  std::size_t offset = 0;
};

struct Font {
  int ascent = 0, descent = 0;
  std::vector<Metrics> metrics;
  std::vector<std::size_t> bitmapOffsets;
  std::size_t bitmapData = 0;
  std::uint32_t bitmapFormat = 0;
  std::vector<int> glyphOfCode;  // -1 where the font has no glyph
};

Font ReadFont(const std::vector<std::uint8_t>& data) {
  Reader in(data);
  if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p')
    throw std::runtime_error("not a PCF font (is it still compressed?)");
  in.Seek(4);
  const std::uint32_t count = in.U32();
  Table accelerators, metrics, bitmaps, encodings;
  bool haveBdfAccelerators = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t type = in.U32();
    Table table;
    table.format = in.U32();
    in.U32();  // size
    table.offset = in.U32();
    if (type == kBdfAccelerators) {
      accelerators = table;
      haveBdfAccelerators = true;
    } else if (type == kAccelerators && !haveBdfAccelerators) {
      accelerators = table;
    } else if (type == kMetrics) {
      metrics = table;
    } else if (type == kBitmaps) {
      bitmaps = table;
    } else if (type == kEncodings) {
      encodings = table;
    }
  }
  if (accelerators.offset == 0 || metrics.offset == 0 || bitmaps.offset == 0 ||
      encodings.offset == 0)
    throw std::runtime_error("the font lacks a table this converter needs");

  Font font;
  in.OpenTable(accelerators.offset);
  for (int i = 0; i < 8; ++i) in.U8();  // flags
  font.ascent = in.I32();
  font.descent = in.I32();

  const std::uint32_t metricsFormat = in.OpenTable(metrics.offset);
  const bool compressed = (metricsFormat & kCompressedMetrics) != 0;
  const int glyphs = compressed ? in.I16() : in.I32();
  for (int g = 0; g < glyphs; ++g) {
    Metrics m;
    if (compressed) {
      m.left = in.U8() - 0x80;
      m.right = in.U8() - 0x80;
      m.advance = in.U8() - 0x80;
      m.ascent = in.U8() - 0x80;
      m.descent = in.U8() - 0x80;
    } else {
      m.left = in.I16();
      m.right = in.I16();
      m.advance = in.I16();
      m.ascent = in.I16();
      m.descent = in.I16();
      in.U16();  // attributes
    }
    font.metrics.push_back(m);
  }

  font.bitmapFormat = in.OpenTable(bitmaps.offset);
  const int bitmapCount = in.I32();
  if (bitmapCount != glyphs) throw std::runtime_error("metrics and bitmaps disagree");
  for (int g = 0; g < glyphs; ++g) font.bitmapOffsets.push_back(in.U32());
  for (int i = 0; i < 4; ++i) in.U32();  // data sizes for each padding
  font.bitmapData = in.At();

  in.OpenTable(encodings.offset);
  const int firstCol = in.I16(), lastCol = in.I16(), firstRow = in.I16(), lastRow = in.I16();
  in.I16();  // default character
  if (firstRow != 0 || lastRow != 0) throw std::runtime_error("not a single-byte font");
  font.glyphOfCode.assign(256, -1);
  for (int code = firstCol; code <= lastCol; ++code) {
    const std::uint16_t glyph = in.U16();
    if (code >= 0 && code < 256 && glyph != 0xffff && glyph < glyphs)
      font.glyphOfCode[code] = glyph;
  }
  return font;
}

// One pixel of a glyph's ink box.
bool Ink(const std::vector<std::uint8_t>& data, const Font& font, int glyph, int x, int y) {
  const Metrics& m = font.metrics[glyph];
  const std::uint32_t format = font.bitmapFormat;
  const std::size_t pad = std::size_t{1} << (format & 3);
  const std::size_t unit = std::size_t{1} << ((format >> 4) & 3);
  const std::size_t rowBytes = (static_cast<std::size_t>(m.right - m.left) + 7) / 8;
  const std::size_t pitch = (rowBytes + pad - 1) / pad * pad;
  std::size_t byte = static_cast<std::size_t>(x / 8);
  // Bytes within a scan unit are stored in the byte order; bits are meant in the bit order.
  const bool msbBytes = (format & kByteOrderMsbFirst) != 0;
  const bool msbBits = (format & kBitOrderMsbFirst) != 0;
  if (unit > 1 && msbBytes != msbBits) byte = byte / unit * unit + (unit - 1 - byte % unit);
  const std::size_t at = font.bitmapData + font.bitmapOffsets[glyph] + y * pitch + byte;
  if (at >= data.size()) throw std::runtime_error("a glyph's bitmap lies outside the file");
  const int bit = x % 8;
  return (data[at] >> (msbBits ? 7 - bit : bit) & 1) != 0;
}

std::string Printable(int code) {
  if (code == '\\' || code == '\'') return std::string("'\\") + static_cast<char>(code) + "'";
  return std::string("'") + static_cast<char>(code) + "'";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcf_to_face FONT_NAME  < font.pcf  > table.inc\n");
    return 2;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
    data.insert(data.end(), chunk, chunk + n);
  try {
    const Font font = ReadFont(data);
    const int height = font.ascent + font.descent;
    int width = 0;
    for (int code = kFirst; code <= kLast; ++code) {
      const int glyph = font.glyphOfCode[code];
      if (glyph < 0) continue;
      if (width != 0 && font.metrics[glyph].advance != width)
        throw std::runtime_error("not a fixed-width font");
      width = font.metrics[glyph].advance;
    }
    if (width < 1 || width > 8 || height < 1)
      throw std::runtime_error("the cell is not 1 to 8 wide");

    std::printf("// Generated by tools/pcf_to_face from %s; do not edit.\n", argv[1]);
    std::printf("// The glyphs of framework/bitmap_face.cpp: %d x %d cells, characters %d to %d.\n",
                width, height, kFirst, kLast);
    std::printf("// Rows top first; bit 7 is the cell's leftmost pixel.\n");
    std::printf("constexpr int kGlyphWidth = %d;\n", width);
    std::printf("constexpr int kGlyphHeight = %d;\n", height);
    std::printf("constexpr int kGlyphAscent = %d;\n", font.ascent);
    std::printf("constexpr char kFirstGlyph = %s;\n", Printable(kFirst).c_str());
    std::printf("constexpr char kLastGlyph = %s;\n", Printable(kLast).c_str());
    std::printf("constexpr std::uint8_t kGlyphs[%d][%d] = {\n", kLast - kFirst + 1, height);
    for (int code = kFirst; code <= kLast; ++code) {
      std::vector<unsigned> rows(height, 0);
      const int glyph = font.glyphOfCode[code];
      if (glyph >= 0) {
        const Metrics& m = font.metrics[glyph];
        for (int y = 0; y < m.ascent + m.descent; ++y) {
          const int row = font.ascent - m.ascent + y;
          for (int x = 0; x < m.right - m.left; ++x) {
            const int column = m.left + x;
            if (row < 0 || row >= height || column < 0 || column >= width) continue;
            if (Ink(data, font, glyph, x, y)) rows[row] |= 0x80u >> column;
          }
        }
      }
      std::printf("    {");
      for (int y = 0; y < height; ++y) std::printf("%s0x%02x", y ? ", " : "", rows[y]);
      std::printf("},  // %s\n", Printable(code).c_str());
    }
    std::printf("};\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pcf_to_face: %s\n", e.what());
    return 1;
  }
  return 0;
}
