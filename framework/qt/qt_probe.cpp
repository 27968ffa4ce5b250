// What tests ask of a Qt window (window_probe.h, qt_probe.h), from its widgets.
#include "framework/qt/qt_probe.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>

#include "framework/pixels.h"
#include "framework/qt/qt_window.h"
#include "framework/test_probe.h"
#include "framework/window_probe.h"

#ifdef FRAMEWORK_QT_PRIVATE
#include "framework/qt/wayland_presenter.h"

namespace framework {

struct WaylandSubsurfaceProbe {
  static bool Drawn(const WaylandSubsurface& s) {
    std::lock_guard lock(s.mutex_);
    return !s.lost_ && s.pending_ < 0 && s.frame_ == nullptr;
  }
};

bool Drawn(const WaylandSubsurface& s) { return WaylandSubsurfaceProbe::Drawn(s); }

}  // namespace framework
#endif

namespace framework::platform {

namespace {

class QtProbe final : public WindowProbe {
 public:
  explicit QtProbe(QtWindow& window) : w_(window) {}

  std::optional<Traits> GetTraits() const override {
    const FormWindow& window = w_.Widget();
    const Qt::WindowFlags flags = window.windowFlags();
    return Traits{window.minimumSize() != window.maximumSize(),
                  flags.testFlag(Qt::WindowMinimizeButtonHint),
                  flags.testFlag(Qt::WindowMaximizeButtonHint)};
  }

  TBitmap Snapshot() override {
    ClientArea& client = w_.Client();
    QImage image(client.size(), QImage::Format_RGB32);
    client.render(&image);
    return BitmapOf({image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                     PixelLayout::Xrgb32, image.width(), image.height()});
  }

  void PostClick(std::size_t button) override {
    QMetaObject::invokeMethod(w_.Buttons()[button], &QPushButton::click, Qt::QueuedConnection);
  }

  void PostCloseBox() override { QCoreApplication::postEvent(&w_.Widget(), new QCloseEvent); }

  int CaptionTextWidth(std::size_t button) const override {
    const QPushButton* b = w_.Buttons()[button];
    return QFontMetrics(b->font()).horizontalAdvance(b->text());
  }

  bool ButtonFocused(std::size_t button) const override {
    return w_.Widget().focusWidget() == w_.Buttons()[button];
  }

 private:
  QtWindow& w_;
};

}  // namespace

#ifdef FRAMEWORK_QT_PRIVATE
const WaylandSubsurface* PictureSurfaceOf(TForm& form) {
  const auto& window = static_cast<QtWindow&>(TestProbe::WindowOf(form));
  const auto* way = dynamic_cast<const WaylandPresenter*>(window.Better());
  return way != nullptr ? way->Picture() : nullptr;
}
#endif

std::unique_ptr<WindowProbe> ProbeOf(Window& window) {
  return std::make_unique<QtProbe>(static_cast<QtWindow&>(window));
}

}  // namespace framework::platform
