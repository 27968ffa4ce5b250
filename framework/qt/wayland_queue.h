// A queue of one's own on the toolkit's Wayland connection: the globals a
// surface beside the toolkit's needs, and round trips that dispatch that
// queue alone while the toolkit's threads read the same connection.
#pragma once

#include <chrono>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;

namespace framework {

struct WaylandGlobals {
  wl_shm* shm = nullptr;
  wl_subcompositor* subcompositor = nullptr;
};

// Fills `globals` as the registry announces them, on the registry's queue.
void ListenForGlobals(wl_registry* registry, WaylandGlobals& globals);

// Has the compositor carry out every request sent so far on `wrapper`'s
// queue, dispatching that queue; false when the connection broke or the
// compositor did not answer by the deadline. Other threads, the toolkit's
// among them, may read the connection meanwhile: the reads are prepared and
// cancelled as libwayland has every reader do.
bool RoundTrip(wl_display* display, wl_event_queue* queue, wl_display* wrapper,
               std::chrono::steady_clock::time_point deadline);

}  // namespace framework
