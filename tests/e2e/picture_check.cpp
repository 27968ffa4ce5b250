// Compares a screenshot of the main window's picture area (a binary PPM on
// standard input) with the picture the core itself makes, so that the
// end-to-end tests can check the real program shows the same frame with the
// same pixels.
//
//   picture_check blank     the picture area is all black, as before any run
//   picture_check frame N   frame N of a run
//   picture_check sheet [N] the pattern sheet, shown after frame N of a run or
//                           before any run, its labels in the framework's
//                           bitmap face (neither Linux nor Wine has a raster
//                           "Terminal")
//   picture_check which     prints the number of the run's frame shown
//   picture_check layout    prints where the window's parts are, in the layout's
//                           pixels, reading nothing: lines of
//                             client WIDTH HEIGHT
//                             form LEFT TOP
//                             picture LEFT TOP WIDTH HEIGHT
//                             button LEFT TOP WIDTH HEIGHT CAPTION
//                           one button line each, top to bottom
//
// Exit status: 0 on a match, 1 on a mismatch (the differences on stderr), 2 on
// bad arguments or input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "app/layout.h"
#include "core/drop_run.h"
#include "support/reference.h"

namespace {

using framework::TColor;
using tumbrix::PictureHeight;
using tumbrix::PictureWidth;

struct Screenshot {
  std::vector<std::uint8_t> rgb;
  TColor Pixel(int x, int y) const {
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * PictureWidth + x) * 3;
    return framework::RgbColor(p[0], p[1], p[2]);
  }
};

int ReadNumber(std::FILE* in) {
  int c = std::fgetc(in);
  while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(in);
    }
    c = std::fgetc(in);
  }
  int value = 0;
  bool any = false;
  for (; c >= '0' && c <= '9'; c = std::fgetc(in), any = true) value = value * 10 + (c - '0');
  return any ? value : -1;  // the one whitespace byte after the number is consumed
}

bool ReadScreenshot(std::FILE* in, Screenshot& shot) {
  if (std::fgetc(in) != 'P' || std::fgetc(in) != '6') return false;
  const int width = ReadNumber(in);
  const int height = ReadNumber(in);
  const int maxValue = ReadNumber(in);
  if (width != PictureWidth || height != PictureHeight || maxValue != 255) {
    std::fprintf(stderr, "expected a %dx%d PPM with 8-bit samples, got %dx%d up to %d\n",
                 PictureWidth, PictureHeight, width, height, maxValue);
    return false;
  }
  shot.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  return std::fread(shot.rgb.data(), 1, shot.rgb.size(), in) == shot.rgb.size();
}

// The core's own pictures, built as the main window builds them.
class Reference {
 public:
  // Plays on from the frame shown when `last` is the next one, as `which`
  // asks for each in turn; else plays the run from its start.
  void PlayTo(int last) {
    if (last == played_ + 1) {
      tumbrix::FrameStep(last, core_.RowMap, core_.Ptn, core_.TumbrixPtn, *core_.FrameBitmap);
    } else {
      tumbrix::testing::PlayFrames(core_, last);
    }
    played_ = last;
  }
  void ShowSheet() {
    tumbrix::testing::ShowLabelledSheet(core_.state);
    played_ = NoFrame;
  }
  TColor Pixel(int x, int y) const { return core_.FrameBitmap->Pixel(x, y); }

 private:
  static constexpr int NoFrame = -2;
  tumbrix::testing::OwnedCore core_;
  int played_ = NoFrame;
};

std::string Rgb(TColor c) {
  return "(" + std::to_string(framework::RedOf(c)) + "," + std::to_string(framework::GreenOf(c)) +
         "," + std::to_string(framework::BlueOf(c)) + ")";
}

// Counts the pixels that differ and reports the first few, naming row and pixel.
int CountDifferences(const Screenshot& shot, const Reference& want, const std::string& what,
                     bool quiet) {
  int differences = 0;
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      if (shot.Pixel(x, y) == want.Pixel(x, y)) continue;
      if (++differences <= 10 && !quiet) {
        std::fprintf(stderr, "row %d, pixel %d: shown %s, %s has %s\n", y, x,
                     Rgb(shot.Pixel(x, y)).c_str(), what.c_str(), Rgb(want.Pixel(x, y)).c_str());
      }
    }
  }
  if (!quiet && differences > 10) std::fprintf(stderr, "... %d pixels differ\n", differences);
  return differences;
}

int Usage() {
  std::fprintf(stderr,
               "usage: picture_check blank | frame N | sheet [N] | which  < shot.ppm\n"
               "       picture_check layout\n");
  return 2;
}

int PrintLayout() {
  namespace design = tumbrix::design;
  std::printf("client %d %d\n", design::ClientWidth, design::ClientHeight);
  std::printf("form %d %d\n", design::FormLeft, design::FormTop);
  std::printf("picture %d %d %d %d\n", tumbrix::PictureOrigin.x, tumbrix::PictureOrigin.y,
              PictureWidth, PictureHeight);
  for (const design::ButtonPlace& place : design::Buttons) {
    std::printf("button %d %d %d %d %s\n", design::ButtonLeft, place.top, design::ButtonWidth,
                design::ButtonHeight, place.caption);
  }
  return 0;
}

bool ParseFrame(const char* text, int& frame) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value >= tumbrix::FramesPerRun) return false;
  frame = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  if (mode == "layout") return argc == 2 ? PrintLayout() : Usage();
  int frame = -1;
  if ((mode == "frame" && (argc != 3 || !ParseFrame(argv[2], frame))) ||
      (mode == "sheet" && argc == 3 && !ParseFrame(argv[2], frame)) ||
      ((mode == "blank" || mode == "which") && argc != 2) || argc > 3 ||
      (mode != "frame" && mode != "sheet" && mode != "blank" && mode != "which")) {
    return Usage();
  }

  Screenshot shot;
  if (!ReadScreenshot(stdin, shot)) {
    std::fprintf(stderr, "picture_check: standard input is not a screenshot of the picture\n");
    return 2;
  }

  Reference want;
  if (mode == "which") {
    // The nearest frame, for a picture that is none: a torn or late picture
    // shows as a few rows off one frame, a wrong one as far from all.
    int nearest = 0;
    int fewest = PictureWidth * PictureHeight + 1;
    for (int i = 0; i < tumbrix::FramesPerRun; ++i) {
      want.PlayTo(i);
      const int differences = CountDifferences(shot, want, "", true);
      if (differences == 0) {
        std::printf("%d\n", i);
        return 0;
      }
      if (differences < fewest) {
        fewest = differences;
        nearest = i;
      }
    }
    std::fprintf(stderr, "the picture is no frame of a run; the nearest, frame %d, differs in:\n",
                 nearest);
    want.PlayTo(nearest);
    CountDifferences(shot, want, "frame " + std::to_string(nearest), false);
    return 1;
  }

  std::string what = "the black picture";
  if (frame >= 0) {
    want.PlayTo(frame);
    what = "frame " + std::to_string(frame);
  }
  if (mode == "sheet") {
    want.ShowSheet();
    what = frame >= 0 ? "the sheet after frame " + std::to_string(frame) : "the sheet";
  }
  return CountDifferences(shot, want, what, false) == 0 ? 0 : 1;
}
