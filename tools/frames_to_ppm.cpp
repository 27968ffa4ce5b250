// Writes the frames of one whole run as PPM pictures, for the README's
// animation: frames_to_ppm OUTPUT_DIR [EVERY_NTH]. The last frame is always
// written, so the animation ends on the full stack.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/drop_run.h"

namespace {

// The window unit's state, owned here instead.
struct OwnedCore {
  framework::TBitmap* FrameBitmap = nullptr;
  tumbrix::RowPattern TumbrixPtn[8] = {};
  tumbrix::RowPattern Ptn[10] = {};
  std::uint8_t* RowMap = nullptr;
  bool Running = false;
  bool StepFlag = false;
  bool StopFlag = false;
  tumbrix::CoreState state{FrameBitmap, TumbrixPtn, Ptn, RowMap, Running, StepFlag, StopFlag};

  OwnedCore() { tumbrix::BuildBank(state); }
  ~OwnedCore() { tumbrix::ReleaseBank(state); }
  OwnedCore(const OwnedCore&) = delete;
  OwnedCore& operator=(const OwnedCore&) = delete;
};

bool WritePpm(const std::string& path, const framework::TBitmap& bitmap) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [EVERY_NTH]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int every = argc == 3 ? std::atoi(argv[2]) : 1;
  if (every < 1) {
    std::fprintf(stderr, "frames_to_ppm: EVERY_NTH must be a positive number\n");
    return 2;
  }

  OwnedCore core;
  for (int i = 0; i < tumbrix::FramesPerRun; ++i) {
    tumbrix::FrameStep(i, core.RowMap, core.Ptn, core.TumbrixPtn, *core.FrameBitmap);
    if (i % every != 0 && i != tumbrix::FramesPerRun - 1) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.ppm", i);
    if (!WritePpm(dir + name, *core.FrameBitmap)) {
      std::fprintf(stderr, "frames_to_ppm: cannot write %s%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
