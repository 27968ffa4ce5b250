// What tests ask of a Qt window (window_probe.h, qt_probe.h), found through
// the toolkit's object tree: the window is the top-level widget the backend
// made for it, its buttons the client area's children of the layout's names.
#include "framework/qt/qt_probe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTimer>
#include <set>
#include <stdexcept>
#include <vector>

#include "framework/pixels.h"
#include "framework/qt/qt_window.h"
#include "framework/test_probe.h"
#include "framework/window_probe.h"

#ifdef FRAMEWORK_QT_PRIVATE
#include "framework/qt/wayland_subsurface.h"

namespace framework {

bool Drawn(const WaylandSubsurface& s) { return s.Drawn(); }

}  // namespace framework
#endif

namespace framework::platform {

namespace {

// The windows that have a probe.
std::set<const QWidget*>& Probed() {
  // Raw addresses, used for comparison only. Each QtProbe enters its window at the end of
  // construction and takes it out on destruction, so a later window at the same address counts as
  // new.
  static std::set<const QWidget*> windows;
  return windows;
}

// The window the backend has just made: the one form window without a probe.
FormWindow& NewWindow() {
  // With two unprobed windows the first one listed would win, so each window needs its probe
  // before the next is made. The cast passes over menus, message boxes and other top-level
  // widgets.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<FormWindow*>(widget); window && !Probed().count(window))
      return *window;
  throw std::logic_error("the backend made no window");
}

ClientArea& ClientOf(FormWindow& window) {
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* client = dynamic_cast<ClientArea*>(child)) return *client;
  throw std::logic_error("a window without a client area");
}

class QtProbe final : public WindowProbe {
 public:
  // `client_` is looked up through `window_`, so the members must stay declared in this order.
  explicit QtProbe(const WindowDesign& design) : window_(NewWindow()), client_(ClientOf(window_)) {
    for (const TButtonLayout& b : design.layout.Buttons) {
      auto* button = client_.findChild<QPushButton*>(QString::fromStdString(b.Name),
                                                     Qt::FindDirectChildrenOnly);
      if (button == nullptr) throw std::logic_error("no button " + b.Name);
      buttons_.push_back(button);
    }
    // Last, because a constructor that throws runs no destructor, and the entry would stay behind.
    Probed().insert(&window_);
  }
  ~QtProbe() override { Probed().erase(&window_); }
  QtProbe(const QtProbe&) = delete;
  QtProbe& operator=(const QtProbe&) = delete;

  FormWindow& Widget() const { return window_; }

  std::optional<Traits> GetTraits() const override {
    const Qt::WindowFlags flags = window_.windowFlags();
    // A fixed size sets minimum and maximum alike: 300x200 for both gives false here.
    return Traits{window_.minimumSize() != window_.maximumSize(),
                  flags.testFlag(Qt::WindowMinimizeButtonHint),
                  flags.testFlag(Qt::WindowMaximizeButtonHint)};
  }

  TBitmap Snapshot() override {
    // Covers the client area and its buttons, without title bar or border. RGB32 is the layout
    // named to BitmapOf below.
    QImage image(client_.size(), QImage::Format_RGB32);
    client_.render(&image);
    return BitmapOf({image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                     PixelLayout::Xrgb32, image.width(), image.height()});
  }

  void PostClick(std::size_t button) override {
    // Queued, so the click runs from the event loop after this returns, even if its handler then
    // blocks in a loop of its own.
    QMetaObject::invokeMethod(buttons_[button], &QPushButton::click, Qt::QueuedConnection);
  }

  // The event queue takes ownership of the event. FormWindow::closeEvent ignores it and reports
  // the close box, so the window stays up.
  void PostCloseBox() override { QCoreApplication::postEvent(&window_, new QCloseEvent); }

  int CaptionTextWidth(std::size_t button) const override {
    const QPushButton* b = buttons_[button];
    // The button's own font, since QtWindow may have shrunk it below the window's to fit the
    // caption.
    return QFontMetrics(b->font()).horizontalAdvance(b->text());
  }

  bool ButtonFocused(std::size_t button) const override {
    // The window remembers its focus widget while inactive, so this holds without the desktop
    // activating the window.
    return window_.focusWidget() == buttons_[button];
  }

 private:
  FormWindow& window_;
  ClientArea& client_;
  std::vector<QPushButton*> buttons_;  // by layout index
};

}  // namespace

#ifdef FRAMEWORK_QT_PRIVATE
const WaylandSubsurface* PictureSurfaceOf(TForm& form) {
  const auto& probe = static_cast<const QtProbe&>(TestProbe::ProbeOf(form));
  // Null when the window has no such child: the cast passes null through.
  return dynamic_cast<const WaylandSubsurface*>(
      probe.Widget().findChild<QObject*>(QStringLiteral("picture"), Qt::FindDirectChildrenOnly));
}
#endif

std::unique_ptr<WindowProbe> ProbeOf(Window&, const WindowDesign& design) {
  return std::make_unique<QtProbe>(design);
}

void WaitForEvent(std::chrono::milliseconds bound) {
  // The bound is an event too: the toolkit's wait ends at whichever comes first.
  QTimer bounded;
  bounded.setSingleShot(true);
  bounded.setTimerType(Qt::PreciseTimer);
  bounded.start(bound);
  // Any event ends the wait, not just the one hoped for, so a caller must check its condition
  // again.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void PostEmptyEvent() {
  // The empty call does nothing itself; its arrival in the queue ends a wait in WaitForEvent.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

}  // namespace framework::platform
