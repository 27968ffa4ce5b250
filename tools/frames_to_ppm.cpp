// Writes the frames of one whole run as PPM pictures, for the README's
// animation: frames_to_ppm OUTPUT_DIR [EVERY_NTH]. The last frame is always
// written, so the animation ends on the full stack.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/drop_run.h"
#include "core/owned_core.h"
#include "tools/ppm.h"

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

  tumbrix::OwnedCore core;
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
