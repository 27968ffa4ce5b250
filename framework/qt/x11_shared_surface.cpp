#include "framework/qt/x11_shared_surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace framework {

namespace {

// A depth-24 pixel: what the server stamps.
constexpr std::uint32_t kStampMask = 0xffffff;
// Where the stamp lives, past the pixels, in a cache line of its own.
constexpr std::size_t kStampAlign = 64;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// True when the visual's pixels are 32-bit words 0x..RRGGBB in this machine's
// byte order: the layout of the surface's rows, so no conversion is needed.
bool IsXrgb32(const xcb_setup_t* setup, xcb_visualid_t visual) {
  const int hostOrder =
      Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
  if (setup->image_byte_order != hostOrder) return false;
  bool wordPixels = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == 24) wordPixels = f.data->bits_per_pixel == 32;
  }
  if (!wordPixels) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != visual) continue;
        return d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
               v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
               v.data->blue_mask == 0xff;
      }
    }
  }
  return false;
}

bool Refused(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
  return error != nullptr;
}

// Carries out every request sent so far; false when the connection broke.
bool RoundTrip(xcb_connection_t* c) {
  Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return reply != nullptr;
}

std::uint32_t LoadStamp(const std::uint32_t* stamp) {
  return __atomic_load_n(stamp, __ATOMIC_ACQUIRE) & kStampMask;
}

}  // namespace

struct X11SharedSurface::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = 0;
  xcb_shm_seg_t segment = 0;  // attached by the server when non-zero
  xcb_gcontext_t gc = 0;      // made when non-zero
  xcb_pixmap_t stamp = 0;     // made when non-zero
  void* memory = nullptr;     // our mapping
};

X11SharedSurface::X11SharedSurface(QWidget& widget, const Options& options)
    : widget_(widget), options_(options), x_(std::make_unique<Connection>()) {}

std::unique_ptr<X11SharedSurface> X11SharedSurface::Create(QWidget& widget,
                                                           const Options& options) {
  QWindow* window = widget.window()->windowHandle();
  const QSize size = widget.size();
  // Puts are placed in the window as they are in the widget.
  const bool atCorner = widget.mapTo(widget.window(), QPoint()) == QPoint();
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb") ||
      size.isEmpty() || !atCorner)
    return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr || xcb_connection_has_error(c)) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return nullptr;
  const Reply<xcb_shm_query_version_reply_t> version(
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  if (!version || !version->shared_pixmaps || version->pixmap_format != XCB_IMAGE_FORMAT_Z_PIXMAP)
    return nullptr;
  const auto windowId = static_cast<xcb_window_t>(window->winId());
  const Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowId), nullptr));
  if (!attributes || !IsXrgb32(xcb_get_setup(c), attributes->visual)) return nullptr;

  // From here on the destructor lets go of whatever was made.
  std::unique_ptr<X11SharedSurface> surface(new X11SharedSurface(widget, options));
  Connection& x = *surface->x_;
  x.c = c;
  x.window = windowId;

  const int bytesPerLine = 4 * size.width();
  const std::size_t pixelBytes = static_cast<std::size_t>(bytesPerLine) * size.height();
  const std::size_t stampOffset = (pixelBytes + kStampAlign - 1) / kStampAlign * kStampAlign;
  const std::size_t segmentBytes = stampOffset + kStampAlign;
  const int id = shmget(IPC_PRIVATE, segmentBytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = shmat(id, nullptr, 0);
  // Gone once both sides have let go of it, however we end.
  shmctl(id, IPC_RMID, nullptr);
  if (reinterpret_cast<std::intptr_t>(memory) == -1) return nullptr;  // shmat's failure
  x.memory = memory;

  const xcb_shm_seg_t segment = xcb_generate_id(c);
  // Writable for the server: it stamps the word past the pixels.
  if (Refused(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0)))
    return nullptr;
  x.segment = segment;

  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  if (Refused(c, xcb_create_gc_checked(c, gc, windowId, XCB_GC_GRAPHICS_EXPOSURES, &noExposures)))
    return nullptr;
  x.gc = gc;

  const xcb_pixmap_t stamp = xcb_generate_id(c);
  if (Refused(c, xcb_shm_create_pixmap_checked(c, stamp, windowId, 1, 1, 24, segment,
                                               static_cast<std::uint32_t>(stampOffset))))
    return nullptr;
  x.stamp = stamp;

  surface->bits_ = static_cast<std::uint8_t*>(memory);
  surface->bytesPerLine_ = bytesPerLine;
  surface->size_ = size;
  auto* stampWord = reinterpret_cast<std::uint32_t*>(surface->bits_ + stampOffset);
  surface->stamp_ = stampWord;

  // The handshake. An attach the server accepts need not be of our memory:
  // in another IPC namespace the same id names another segment, and the
  // picture would silently not show. So we write a stamp and the server must
  // read it back, then the server writes one and we must see it.
  const std::uint32_t ours = static_cast<std::uint32_t>(0x5a0000 | (getpid() & 0xffff));
  __atomic_store_n(stampWord, ours, __ATOMIC_RELEASE);
  const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, stamp, 0, 0, 1, 1, ~0u), nullptr));
  if (!image || xcb_get_image_data_length(image.get()) < 4) return nullptr;
  std::uint32_t seen = 0;
  std::memcpy(&seen, xcb_get_image_data(image.get()), 4);
  if ((seen & kStampMask) != ours) return nullptr;
  const std::uint32_t theirs = ~ours & kStampMask;
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &theirs);
  const xcb_rectangle_t dot{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c, stamp, gc, 1, &dot);
  if (!RoundTrip(c) || LoadStamp(stampWord) != theirs) return nullptr;
  // Puts are numbered on from the server's own stamp.
  surface->sent_ = theirs;

  window->installEventFilter(surface.get());
  return surface;
}

X11SharedSurface::~X11SharedSurface() {
  if (QWindow* window = widget_.window()->windowHandle()) window->removeEventFilter(this);
  xcb_connection_t* c = x_->c;
  if (c != nullptr && !xcb_connection_has_error(c)) {
    if (x_->stamp != 0) xcb_free_pixmap(c, x_->stamp);
    if (x_->gc != 0) xcb_free_gc(c, x_->gc);
    if (x_->segment != 0) xcb_shm_detach(c, x_->segment);
    xcb_flush(c);
  }
  // The server keeps its own mapping until it has carried out the detach,
  // after every put it may still be behind with.
  if (x_->memory != nullptr) shmdt(x_->memory);
}

void X11SharedSurface::Put(const QRect& rect) {
  const QRect r = rect & QRect(QPoint(), size_);
  if (r.isEmpty()) return;
  xcb_connection_t* c = x_->c;
  xcb_shm_put_image(c, x_->window, x_->gc, static_cast<std::uint16_t>(size_.width()),
                    static_cast<std::uint16_t>(size_.height()), static_cast<std::uint16_t>(r.x()),
                    static_cast<std::uint16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                    static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(r.x()),
                    static_cast<std::int16_t>(r.y()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, x_->segment,
                    0);
  sent_ = (sent_ + 1) & kStampMask;
  xcb_change_gc(c, x_->gc, XCB_GC_FOREGROUND, &sent_);
  const xcb_rectangle_t dot{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c, x_->stamp, x_->gc, 1, &dot);
  xcb_flush(c);
  aroundStore_ = aroundStore_.united(r);
}

bool X11SharedSurface::Read() const {
  // With the connection gone, nothing reads the surface any more.
  if (xcb_connection_has_error(x_->c)) return true;
  return LoadStamp(stamp_) == sent_;
}

bool X11SharedSurface::WaitUntilRead() {
  if (Read()) return true;
  // The server is behind, or held by another client. Its stamp lands in
  // memory we can watch, so there is no round trip to block on without end.
  const auto deadline = std::chrono::steady_clock::now() + options_.waitLimit;
  while (!Read()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

bool X11SharedSurface::eventFilter(QObject* watched, QEvent* event) {
  // An exposed window is shown from the backing store: what went to the
  // screen around it is painted into the store first.
  if (event->type() == QEvent::Expose && !aroundStore_.isEmpty()) {
    widget_.update(aroundStore_);
    aroundStore_ = QRect();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace framework
