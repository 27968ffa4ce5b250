// A core state of the test's own, built and released as the window does.
#pragma once

#include <cstring>
#include <string>

#include "core/owned_core.h"

namespace tumbrix::testing {

// Bank rows by the names the tests give them.
inline std::string P(int k) { return "Ptn[" + std::to_string(k) + "]"; }
inline std::string T(int i) { return "TumbrixPtn[" + std::to_string(i) + "]"; }

// With the names of what its picture's rows show.
struct OwnedCore : tumbrix::OwnedCore {
  // Which bank row a bitmap row shows, as "Ptn[k]" or "TumbrixPtn[i]".
  // TumbrixPtn[0] and [7] equal Ptn[1] and [9], and are named so.
  std::string NameOfRow(int row) const { return NameOf(FrameBitmap->ScanLine(row)); }

  std::string NameOf(const std::uint8_t* pattern) const {
    for (int k = 0; k < 10; ++k)
      if (std::memcmp(pattern, Ptn[k], RowBytes) == 0) return P(k);
    for (int i = 0; i < 8; ++i)
      if (std::memcmp(pattern, TumbrixPtn[i], RowBytes) == 0) return T(i);
    return "unknown";
  }

  // The name NameOfRow gives a row that shows the named pattern.
  std::string Canonical(const std::string& name) const {
    const bool tumbrix = name.rfind("TumbrixPtn[", 0) == 0;
    const int index = std::stoi(name.substr(tumbrix ? 11 : 4));
    return NameOf(tumbrix ? TumbrixPtn[index] : Ptn[index]);
  }
};

}  // namespace tumbrix::testing
