// What the test programs that define a library's calls themselves share: the
// real call behind theirs, and a fault armed to spoil one call.
#pragma once

#include <dlfcn.h>

#include <atomic>

namespace tumbrix::testing {

// The library's own definition of a call this program defines too.
template <class Call>
Call Real(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// One fault of a kind, armed by a test and spoiling the next call it is for.
template <class Fault>
class ArmedFault {
 public:
  void Arm(Fault fault) {
    fault_ = fault;
    made_ = false;
    armed_ = true;
  }
  void Disarm() { armed_ = false; }
  // True, once, when the armed fault is `fault`: the caller spoils its call.
  bool Spoils(Fault fault) {
    if (!armed_.load() || fault_ != fault) return false;
    armed_ = false;
    made_ = true;
    return true;
  }
  // A spoilt call that could not be made as the fault needs after all.
  void Unmade() { made_ = false; }
  bool Made() const { return made_; }

 private:
  std::atomic<bool> armed_{false};
  std::atomic<bool> made_{false};
  Fault fault_{};
};

}  // namespace tumbrix::testing
