// Preloaded into a Wayland client, this holds any thread but the main one for
// a few milliseconds each time it lets go of a callback object: the toolkit's
// event thread lets go of a frame callback as it handles the compositor's
// answer to it. A window that goes during that moment, which on a desktop
// happens now and then, then goes there in most tries.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

struct wl_proxy;
extern "C" const char* wl_proxy_get_class(wl_proxy* proxy);

namespace {
std::atomic<int> slowed{0};
}

// How many times a callback's release was held back.
extern "C" int tumbrix_frame_callbacks_slowed() { return slowed.load(); }

extern "C" void wl_proxy_destroy(wl_proxy* proxy) {
  using Destroy = void (*)(wl_proxy*);
  static const auto destroy = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
  if (syscall(SYS_gettid) != getpid() &&
      std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) {
    ++slowed;
    // The hold is the fault this library makes: a timed one, not a wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  destroy(proxy);
}
