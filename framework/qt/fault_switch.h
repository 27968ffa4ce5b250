// A way for a set-up to go wrong on purpose, done for real, that a build with
// tests can ask for (FRAMEWORK_TEST_SEAMS): each surface's Options carry one.
// No other build has the switch, and there a fault is never injected.
#pragma once

namespace framework {

template <class Fault>
struct FaultSwitch {
#ifdef FRAMEWORK_TEST_SEAMS
  Fault fault = Fault::kNone;
#endif
  bool Injects([[maybe_unused]] Fault f) const {
#ifdef FRAMEWORK_TEST_SEAMS
    return fault == f;
#else
    return false;
#endif
  }
};

}  // namespace framework
