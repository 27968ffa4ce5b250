/*
 * Binds the two globals the subsurface needs and runs round trips with a deadline on a caller's
 * own event queue. ListenForGlobals only registers the listener: the struct is filled while a
 * later RoundTrip dispatches the registry's queue, so it must stay alive at least until then and
 * is worth reading only afterwards.
 */
#include "framework/qt/wayland_queue.h"

#include <errno.h>
#include <poll.h>
#include <wayland-client.h>

#include <cstring>

namespace framework {

namespace {

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto& globals = *static_cast<WaylandGlobals*>(data);
  // The first announcement of an interface wins: binding a second one would overwrite the first
  // proxy, and nobody could destroy that one any more.
  if (std::strcmp(interface, "wl_shm") == 0 && globals.shm == nullptr) {
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, "wl_subcompositor") == 0 && globals.subcompositor == nullptr) {
    globals.subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{Global, GlobalRemoved};

void SyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }

constexpr wl_callback_listener kSyncListener{SyncDone};

}  // namespace

void ListenForGlobals(wl_registry* registry, WaylandGlobals& globals) {
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
}

bool RoundTrip(wl_display* display, wl_event_queue* queue, wl_display* wrapper,
               std::chrono::steady_clock::time_point deadline) {
  bool done = false;
  wl_callback* sync = wl_display_sync(wrapper);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  bool ok = true;
  while (ok && !done) {
    if (wl_display_dispatch_queue_pending(display, queue) < 0) {
      ok = false;
      break;
    }
    if (done) break;
    // A refusal means events are already waiting in this queue, so the loop goes round to dispatch
    // them instead of sleeping in poll.
    if (wl_display_prepare_read_queue(display, queue) != 0) continue;
    wl_display_flush(display);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // Whole milliseconds count: 0.6 ms left truncates to 0 and ends the wait.
    if (left <= 0) {
      wl_display_cancel_read(display);
      ok = false;
      break;
    }
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready > 0 && (fd.revents & POLLIN) != 0) {
      ok = wl_display_read_events(display) == 0;
    } else {
      wl_display_cancel_read(display);
      ok = ready >= 0 || errno == EINTR;
      if (ready > 0) ok = false;  // hung up
    }
  }
  // After a timeout the answer may still arrive; destroying the callback keeps it from writing to
  // `done`, which is gone once this returns.
  wl_callback_destroy(sync);
  return ok && done && wl_display_get_error(display) == 0;
}

}  // namespace framework
