// What the picture's subsurface needs, kept from it on its way to the program:
// this test program defines the calls it is asked through
// (wayland_refusals.cpp) and passes each on to the real one, with the answer
// spoilt while a WaylandRefusal is armed.
#pragma once

namespace tumbrix::testing {

enum class WaylandFault {
  kNoSurfaceHandle,  // the toolkit's native interface has no surface for the window
  kNoSubcompositor,  // the compositor's registry announces no wl_subcompositor
};

// Spoils the next answer of its kind given while it lives.
class WaylandRefusal {
 public:
  explicit WaylandRefusal(WaylandFault fault);
  ~WaylandRefusal();
  WaylandRefusal(const WaylandRefusal&) = delete;
  WaylandRefusal& operator=(const WaylandRefusal&) = delete;

  // True once an answer was spoilt.
  bool Made() const;
};

}  // namespace tumbrix::testing
