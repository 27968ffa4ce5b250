#include "framework/qt/x11_shared_surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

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

}  // namespace

struct X11SharedSurface::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t segment = 0;
  xcb_pixmap_t stamp = 0;
  void* memory = nullptr;
};

std::unique_ptr<X11SharedSurface> X11SharedSurface::Create(QWindow& window, QSize size) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || size.isEmpty()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr || xcb_connection_has_error(c)) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return nullptr;
  const Reply<xcb_shm_query_version_reply_t> version(
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  if (!version || !version->shared_pixmaps || version->pixmap_format != XCB_IMAGE_FORMAT_Z_PIXMAP)
    return nullptr;
  const auto windowId = static_cast<xcb_window_t>(window.winId());
  const Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowId), nullptr));
  if (!attributes || !IsXrgb32(xcb_get_setup(c), attributes->visual)) return nullptr;

  const int bytesPerLine = 4 * size.width();
  const std::size_t pixelBytes = static_cast<std::size_t>(bytesPerLine) * size.height();
  const std::size_t stampOffset = (pixelBytes + kStampAlign - 1) / kStampAlign * kStampAlign;
  const int id = shmget(IPC_PRIVATE, stampOffset + kStampAlign, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = shmat(id, nullptr, 0);
  if (reinterpret_cast<std::intptr_t>(memory) == -1) {  // shmat's failure
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  // Writable for the server: it stamps the word past the pixels.
  const bool attached = !Refused(c, xcb_shm_attach_checked(c, segment, id, 0));
  // The segment goes away once both sides have let go of it, however we end.
  shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(memory);
    return nullptr;
  }

  std::unique_ptr<X11SharedSurface> surface(new X11SharedSurface);
  surface->x_ = std::make_unique<Connection>();
  Connection& x = *surface->x_;
  x.c = c;
  x.window = windowId;
  x.segment = segment;
  x.memory = memory;
  x.gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, x.gc, windowId, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  const xcb_pixmap_t stamp = xcb_generate_id(c);
  if (Refused(c, xcb_shm_create_pixmap_checked(c, stamp, windowId, 1, 1, 24, segment,
                                               static_cast<std::uint32_t>(stampOffset)))) {
    return nullptr;  // the destructor lets go of the rest
  }
  x.stamp = stamp;
  surface->bits_ = static_cast<std::uint8_t*>(memory);
  surface->bytesPerLine_ = bytesPerLine;
  surface->size_ = size;
  surface->stamp_ = reinterpret_cast<const std::uint32_t*>(surface->bits_ + stampOffset);
  return surface;
}

X11SharedSurface::~X11SharedSurface() {
  if (!x_) return;
  xcb_connection_t* c = x_->c;
  if (!xcb_connection_has_error(c)) {
    if (x_->stamp != 0) xcb_free_pixmap(c, x_->stamp);
    xcb_free_gc(c, x_->gc);
    xcb_shm_detach(c, x_->segment);
    xcb_flush(c);
  }
  // The server keeps its own mapping until it has carried out the detach.
  shmdt(x_->memory);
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
}

bool X11SharedSurface::Read() const {
  // With the connection gone, nothing reads the surface any more.
  if (xcb_connection_has_error(x_->c)) return true;
  return (__atomic_load_n(stamp_, __ATOMIC_ACQUIRE) & kStampMask) == sent_;
}

void X11SharedSurface::WaitUntilRead() {
  if (Read()) return;
  // Any reply comes after the server has carried out every earlier request.
  std::free(xcb_get_input_focus_reply(x_->c, xcb_get_input_focus(x_->c), nullptr));
}

}  // namespace framework
