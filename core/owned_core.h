// A core state with storage of its own, built and released as the main window
// builds and releases its module-level state: for the programs that are not
// the main window (tools, tests, benchmarks).
#pragma once

#include "core/pattern_bank.h"

namespace tumbrix {

struct OwnedCore {
  framework::TBitmap* FrameBitmap = nullptr;
  RowPattern TumbrixPtn[8] = {};
  RowPattern Ptn[10] = {};
  std::uint8_t* RowMap = nullptr;
  bool Running = false;
  bool StepFlag = false;
  bool StopFlag = false;
  CoreState state{FrameBitmap, TumbrixPtn, Ptn, RowMap, Running, StepFlag, StopFlag};

  OwnedCore() { BuildBank(state); }
  ~OwnedCore() { ReleaseBank(state); }
  OwnedCore(const OwnedCore&) = delete;
  OwnedCore& operator=(const OwnedCore&) = delete;
};

}  // namespace tumbrix
