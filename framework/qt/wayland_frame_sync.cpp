// The toolkit keeps a window's update request back while a frame callback of
// the window is outstanding, and delivers it once the callback has been
// handled and given up on its event thread; with none outstanding it delivers
// it straight away. Either way the delivery is a call queued on the window's
// platform object, so delivering just that object's queued calls, and seeing
// the update request arrive, tells that no callback is left to race with.
#include "framework/qt/wayland_frame_sync.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 4, 3)

#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <thread>

namespace framework {

namespace {

// Takes the window's update request: the window is about to go, so there is
// nothing to paint for it.
class UpdateRequestTaker final : public QObject {
 public:
  explicit UpdateRequestTaker(QWindow& window) : window_(window) {
    window_.installEventFilter(this);
  }
  ~UpdateRequestTaker() override { window_.removeEventFilter(this); }
  UpdateRequestTaker(const UpdateRequestTaker&) = delete;
  UpdateRequestTaker& operator=(const UpdateRequestTaker&) = delete;

  bool Taken() const { return taken_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest) return false;
    taken_ = true;
    return true;
  }

 private:
  QWindow& window_;
  bool taken_ = false;
};

}  // namespace

void SettleFrameCallback(QWidget& widget, std::chrono::milliseconds limit) {
  if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return;
  QWindow* window = widget.windowHandle();
  if (window == nullptr || !widget.isVisible() || window->handle() == nullptr) return;
  // The Wayland platform window is a QObject, and its queued calls go to it.
  auto* platform = dynamic_cast<QObject*>(window->handle());
  if (platform == nullptr) return;
  auto* display = static_cast<wl_display*>(
      QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
  if (display == nullptr) return;
  // The last commit, and its frame request, may still be in the toolkit's
  // outgoing buffer, which only its event loop would send.
  wl_display_flush(display);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Twice: the first delivery tells that the callback has been handled. The
  // toolkit's thread still holds the window's frame lock for a moment after
  // queueing it, and asking again takes that lock; the second delivery then
  // leaves no request pending.
  for (int round = 0; round < 2; ++round) {
    UpdateRequestTaker request(*window);
    window->requestUpdate();
    for (;;) {
      QCoreApplication::sendPostedEvents(platform, QEvent::MetaCall);
      if (request.Taken()) break;
      if (std::chrono::steady_clock::now() >= deadline) return;
      // The callback is handled on the toolkit's event thread, which queues
      // the delivery; a compositor frame is a few milliseconds.
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
  }
}

}  // namespace framework

#endif  // Qt before 6.4.3
