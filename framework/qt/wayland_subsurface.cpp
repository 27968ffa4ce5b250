/*
 * Shows one rectangle of a window by writing frames into two shared-memory buffers and committing
 * them to a subsurface. Create sets everything up on the caller's thread, with two round trips,
 * and then starts Listen on a thread of its own. Put copies a frame and either commits it or
 * leaves it pending; the compositor's frame callback then commits the pending one from the
 * listening thread. The two threads share the buffer state under mutex_, and Release joins the
 * listener before it takes anything apart.
 */
#include "framework/qt/wayland_subsurface.h"

#include <errno.h>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstring>

#include "framework/qt/wayland_queue.h"

namespace framework {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Every member starts out null, or -1 for the descriptor, so Release can tell what was made when
// Create gives up halfway.
struct WaylandSubsurface::Wayland {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* displayOnQueue = nullptr;        // a wrapper: requests' events come to `queue`
  wl_compositor* compositorOnQueue = nullptr;  // a wrapper of the toolkit's
  wl_registry* registry = nullptr;
  WaylandGlobals globals;
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffers[2] = {nullptr, nullptr};
  int fd = -1;
  std::uint8_t* memory = nullptr;
  std::size_t bytes = 0;        // of the pool: two buffers
  std::size_t bufferBytes = 0;  // of one buffer
  int width = 0;                // of a buffer, in its pixels
  int height = 0;
};

// The listeners, on the listening thread.
struct WaylandSubsurfaceEvents {
  static void Frame(void* data, wl_callback*, std::uint32_t) {
    static_cast<WaylandSubsurface*>(data)->FrameDone();
  }
  static void Release(void* data, wl_buffer* buffer) {
    auto& s = *static_cast<WaylandSubsurface*>(data);
    // Only the two buffers carry this listener, so one that is not the first is the second.
    s.Released(buffer == s.w_->buffers[0] ? 0 : 1);
  }
};

namespace {

constexpr wl_callback_listener kFrameListener{WaylandSubsurfaceEvents::Frame};
constexpr wl_buffer_listener kBufferListener{WaylandSubsurfaceEvents::Release};

}  // namespace

WaylandSubsurface::WaylandSubsurface(QWidget& window, const QRect& area, int scale,
                                     const Options& options)
    : window_(window),
      area_(area),
      scale_(scale),
      options_(options),
      w_(std::make_unique<Wayland>()) {}

std::unique_ptr<WaylandSubsurface> WaylandSubsurface::Create(QWidget& window, const QRect& area,
                                                             const Options& options) {
  QWindow* handle = window.windowHandle();
  if (handle == nullptr || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
      !handle->isExposed() || area.isEmpty() || !window.rect().contains(area))
    return nullptr;
  // The buffer is written at the output's own pixels: a fractional scale
  // would have the compositor filter it.
  const qreal ratio = handle->devicePixelRatio();
  const int scale = static_cast<int>(std::lround(ratio));
  // A ratio of 1.5 rounds to 2, differs from it and is refused; 2.0 rounds to 2 and passes.
  if (scale < 1 || ratio != scale) return nullptr;

  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr) return nullptr;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* compositor =
      static_cast<wl_compositor*>(native->nativeResourceForIntegration("compositor"));
  auto* parent = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle));
  if (display == nullptr || compositor == nullptr || parent == nullptr ||
      wl_display_get_error(display) != 0)
    return nullptr;
  // Buffer scales need the third version of the surface.
  if (scale > 1 && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor)) < 3)
    return nullptr;

  // From here on the destructor lets go of whatever was made.
  std::unique_ptr<WaylandSubsurface> s(new WaylandSubsurface(window, area, scale, options));
  Wayland& w = *s->w_;
  w.display = display;
  // Our own queue: our events are dispatched by us, never by the toolkit's
  // thread, and the toolkit's never by ours.
  w.queue = wl_display_create_queue(display);
  if (w.queue == nullptr) return nullptr;
  w.displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  w.compositorOnQueue = static_cast<wl_compositor*>(wl_proxy_create_wrapper(compositor));
  if (w.displayOnQueue == nullptr || w.compositorOnQueue == nullptr) return nullptr;
  // Objects made through a wrapper inherit its queue, and so do the objects made from those. The
  // toolkit's own proxies keep the queue they had.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(w.displayOnQueue), w.queue);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(w.compositorOnQueue), w.queue);
  w.registry = wl_display_get_registry(w.displayOnQueue);
  ListenForGlobals(w.registry, w.globals);
  // One deadline covers both round trips: with a limit of 1000 ms, a first one that takes 600
  // leaves 400 for the second.
  const auto deadline = Clock::now() + options.setUpLimit;
  if (!RoundTrip(display, w.queue, w.displayOnQueue, deadline)) return nullptr;
  if (w.globals.shm == nullptr || w.globals.subcompositor == nullptr) return nullptr;

  w.width = area.width() * scale;
  w.height = area.height() * scale;
  // Four bytes a pixel: an area of 300 by 200 at scale 2 gives buffers of 600 by 400, 960000 bytes
  // each, and the second starts at that offset in a pool of 1920000.
  w.bufferBytes = 4 * static_cast<std::size_t>(w.width) * w.height;
  w.bytes = 2 * w.bufferBytes;
  w.fd = memfd_create("fw-picture", MFD_CLOEXEC);
  // A new memfd is empty. It gets its length before it is mapped, since touching a mapped page
  // past the end of the file raises SIGBUS.
  if (w.fd < 0 || ftruncate(w.fd, static_cast<off_t>(w.bytes)) != 0) return nullptr;
  void* memory = mmap(nullptr, w.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, w.fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  w.memory = static_cast<std::uint8_t*>(memory);

  w.surface = wl_compositor_create_surface(w.compositorOnQueue);
  w.subsurface = wl_subcompositor_get_subsurface(w.globals.subcompositor, w.surface, parent);
  wl_subsurface_set_position(w.subsurface, area.x(), area.y());
  wl_subsurface_set_desync(w.subsurface);
  // Clicks go through to the window beneath; nothing beneath shows through.
  wl_region* input = wl_compositor_create_region(w.compositorOnQueue);
  // The region is left empty, so no point of the surface takes input. Without one, the whole
  // surface would.
  wl_surface_set_input_region(w.surface, input);
  wl_region_destroy(input);
  wl_region* opaque = wl_compositor_create_region(w.compositorOnQueue);
  // Regions are measured in surface coordinates, so this is the area's own size and not the scaled
  // size of the buffer.
  wl_region_add(opaque, 0, 0, area.width(), area.height());
  wl_surface_set_opaque_region(w.surface, opaque);
  wl_region_destroy(opaque);
  if (scale > 1) wl_surface_set_buffer_scale(w.surface, scale);
  w.pool = wl_shm_create_pool(w.globals.shm, w.fd, static_cast<std::int32_t>(w.bytes));
  for (int i = 0; i < 2; ++i) {
    w.buffers[i] =
        wl_shm_pool_create_buffer(w.pool, static_cast<std::int32_t>(i * w.bufferBytes), w.width,
                                  w.height, 4 * w.width, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(w.buffers[i], &kBufferListener, s.get());
  }
  // Everything accepted, before anything is shown.
  if (!RoundTrip(display, w.queue, w.displayOnQueue, deadline)) return nullptr;

  s->wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wake_ < 0) return nullptr;
  // Started after the last round trip: until here this thread alone dispatches the queue, and from
  // here on only the listener does.
  s->listener_ = std::thread(&WaylandSubsurface::Listen, s.get());
  handle->installEventFilter(s.get());
  return s;
}

WaylandSubsurface::~WaylandSubsurface() {
  if (QWindow* handle = window_.windowHandle()) handle->removeEventFilter(this);
  Release();
}

// Runs on the thread that calls Put, and never alongside it: the objects are taken apart without
// mutex_, which is safe from the listener only because that has been joined.
void WaylandSubsurface::Release() {
  if (listener_.joinable()) {
    // Listen never reads the eventfd, so it stays readable once written: the stop is seen even if
    // the listener was not yet in poll.
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    listener_.join();
  }
  if (wake_ >= 0) close(wake_);
  wake_ = -1;
  Wayland& w = *w_;
  if (frame_ != nullptr) wl_callback_destroy(frame_);
  frame_ = nullptr;
  // The proxies go before the queue they are attached to, and the flush sends their destroy
  // requests now instead of leaving them for whoever flushes the connection next.
  if (w.subsurface != nullptr) wl_subsurface_destroy(w.subsurface);
  if (w.surface != nullptr) wl_surface_destroy(w.surface);
  for (wl_buffer*& buffer : w.buffers)
    if (buffer != nullptr) wl_buffer_destroy(buffer);
  if (w.pool != nullptr) wl_shm_pool_destroy(w.pool);
  if (w.globals.subcompositor != nullptr) wl_subcompositor_destroy(w.globals.subcompositor);
  if (w.globals.shm != nullptr) wl_shm_destroy(w.globals.shm);
  if (w.registry != nullptr) wl_registry_destroy(w.registry);
  if (w.compositorOnQueue != nullptr) wl_proxy_wrapper_destroy(w.compositorOnQueue);
  if (w.displayOnQueue != nullptr) wl_proxy_wrapper_destroy(w.displayOnQueue);
  if (w.display != nullptr) wl_display_flush(w.display);
  if (w.queue != nullptr) wl_event_queue_destroy(w.queue);
  if (w.memory != nullptr) munmap(w.memory, w.bytes);
  if (w.fd >= 0) close(w.fd);
  // Back to nulls, so that a second call, such as the destructor's after the window was hidden,
  // finds nothing to destroy.
  w = Wayland();
  std::lock_guard lock(mutex_);
  lost_ = true;
  released_.notify_all();
}

// Holds mutex_ through the copy, so FrameDone cannot commit a buffer that is half written. For
// example, the first put takes buffer 0, as committed_ starts at 1, and commits it; a second put
// before the frame callback fills buffer 1 and leaves it pending; a third overwrites buffer 1.
bool WaylandSubsurface::Put(const std::uint8_t* rows, std::ptrdiff_t bytesPerLine) {
  std::unique_lock lock(mutex_);
  if (failed_ || lost_) return false;
  // A frame still waiting for the compositor is overwritten: only the latest
  // is ever shown. Otherwise the buffer not on screen is written, once the
  // compositor has let go of it.
  int target = pending_;
  if (target < 0) {
    target = 1 - committed_;
    if (busy_[target]) {
      const auto deadline = Clock::now() + options_.waitLimit;
      // The wait gives up mutex_, which Released needs to clear the flag. The choice of target
      // still holds afterwards: nothing is pending, so FrameDone has nothing to commit and
      // committed_ stays as it was.
      released_.wait_until(lock, deadline, [&] { return !busy_[target] || failed_ || lost_; });
      if (busy_[target] || failed_ || lost_) {
        // Kept for good, so later puts fail at once instead of each waiting out the limit again.
        failed_ = true;
        return false;
      }
    }
  }
  Wayland& w = *w_;
  auto* to = reinterpret_cast<std::uint32_t*>(w.memory + target * w.bufferBytes);
  const int width = area_.width();
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(w.width);
  for (int y = 0; y < area_.height(); ++y, rows += bytesPerLine) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(rows);
    if (scale_ == 1) {
      std::memcpy(to, from, rowBytes);
    } else {
      std::uint32_t* out = to;
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < scale_; ++k) *out++ = from[x];
      // The first row is widened word by word and then copied for the rest. At scale 2, a row of
      // 300 pixels becomes 600 words, written twice, and `to` moves on by 1200.
      for (int k = 1; k < scale_; ++k) std::memcpy(to + k * w.width, to, rowBytes);
    }
    to += static_cast<std::size_t>(scale_) * w.width;
  }
  // With no callback outstanding nothing would come to commit the frame later, so it goes out
  // here.
  if (frame_ == nullptr) {
    Commit(target);
  } else {
    pending_ = target;
  }
  return true;
}

// Called from Put on the caller's thread and from FrameDone on the listening one. The buffer must
// not be busy, for the compositor may read it from here until its release event.
void WaylandSubsurface::Commit(int buffer) {
  Wayland& w = *w_;
  wl_surface_attach(w.surface, w.buffers[buffer], 0, 0);
  // Damage is given in surface coordinates, like the regions, whatever the buffer scale.
  wl_surface_damage(w.surface, 0, 0, area_.width(), area_.height());
  // Asked for before the commit that it answers, so it cannot come first.
  frame_ = wl_surface_frame(w.surface);
  wl_callback_add_listener(frame_, &kFrameListener, this);
  wl_surface_commit(w.surface);
  busy_[buffer] = true;
  committed_ = buffer;
  pending_ = -1;
  // The listener may be asleep in poll, so the requests are sent from here.
  wl_display_flush(w.display);
}

// A frame callback fires once, so it is destroyed and frame_ cleared before Commit asks for a new
// one. With nothing pending the chain ends, and the next put commits directly.
void WaylandSubsurface::FrameDone() {
  std::lock_guard lock(mutex_);
  wl_callback_destroy(frame_);
  frame_ = nullptr;
  if (pending_ >= 0) Commit(pending_);
}

void WaylandSubsurface::Released(int buffer) {
  std::lock_guard lock(mutex_);
  busy_[buffer] = false;
  released_.notify_all();
}

bool WaylandSubsurface::Lost() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

bool WaylandSubsurface::Drawn() const {
  std::lock_guard lock(mutex_);
  // Also true before the first put, when there is nothing to wait for.
  return !lost_ && pending_ < 0 && frame_ == nullptr;
}

// Each successful prepare has to be followed by a read or a cancel: other threads reading the same
// connection would otherwise wait for this one.
void WaylandSubsurface::Listen() {
  Wayland& w = *w_;
  pollfd fds[2] = {{wl_display_get_fd(w.display), POLLIN, 0}, {wake_, POLLIN, 0}};
  bool ok = true;
  while (ok) {
    // Preparing fails while events are waiting in our queue; they are dispatched until it is
    // empty.
    while (wl_display_prepare_read_queue(w.display, w.queue) != 0) {
      if (wl_display_dispatch_queue_pending(w.display, w.queue) < 0) ok = false;
      if (!ok) break;
    }
    if (!ok) break;
    wl_display_flush(w.display);
    fds[0].revents = fds[1].revents = 0;
    const int ready = poll(fds, 2, -1);
    // The stop is looked at before the socket, so steady traffic cannot delay Release. This return
    // leaves failed_ alone, since nothing broke.
    if (ready > 0 && fds[1].revents != 0) {
      wl_display_cancel_read(w.display);
      return;
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      // A read sorts events into the queues of all their proxies, the toolkit's too; the dispatch
      // below runs only ours.
      ok = wl_display_read_events(w.display) == 0;
    } else {
      wl_display_cancel_read(w.display);
      ok = ready >= 0 ? (fds[0].revents & (POLLERR | POLLHUP)) == 0 : errno == EINTR;
    }
    if (ok) ok = wl_display_dispatch_queue_pending(w.display, w.queue) >= 0;
  }
  // The connection broke: whoever waits for a buffer is told.
  std::lock_guard lock(mutex_);
  failed_ = true;
  released_.notify_all();
}

// The filter runs before the window handles the event, so the subsurface goes while its parent
// still exists. The event is passed on, and a hide followed by the surface's destruction merely
// calls Release twice.
bool WaylandSubsurface::eventFilter(QObject* watched, QEvent* event) {
  // Hiding the window, or remapping it, destroys its surface, and ours is no
  // longer placed anywhere: let go of it at once.
  const bool surfaceGoes = event->type() == QEvent::Hide ||
                           (event->type() == QEvent::PlatformSurface &&
                            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
  if (surfaceGoes) Release();
  return QObject::eventFilter(watched, event);
}

}  // namespace framework
