#include "framework/qt/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWindow>

#include "framework/qt/qt_title_bar.h"
#include "framework/qt/qt_types.h"
#include "framework/qt/wayland_frame_sync.h"

namespace framework::platform {

namespace {

constexpr int kCaptionMargin = 8;

bool OnWayland() { return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

}  // namespace

ClientArea::ClientArea(const QImage& surface, QWidget& window)
    : QWidget(&window), surface_(surface) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(surface.size());
}

void ClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // On a scaled screen each pixel stays a sharp block: nearest-neighbour sampling.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect dirty = event->rect() & surface_.rect();
  if (!dirty.isEmpty()) painter.drawImage(dirty, surface_, dirty);
}

FormWindow::~FormWindow() { SettleFrameCallback(*this); }

void FormWindow::setVisible(bool visible) {
  if (!visible) SettleFrameCallback(*this);
  QWidget::setVisible(visible);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The window stays up until the message loop sees the terminate request.
  event->ignore();
  events_.CloseBoxPressed();
}

QtWindow::QtWindow(const WindowDesign& design)
    : surface_(design.layout.ClientWidth, design.layout.ClientHeight, QImage::Format_RGB32),
      window_(design.events),
      client_(new ClientArea(surface_, window_)),
      store_({window_, *client_, surface_}) {
  const TFormLayout& layout = design.layout;
  const QIcon icon = LoadIcon(design.icon);
  // Qt's own Wayland decorations offer maximize to a fixed-size window too,
  // and weston ends a window that keeps its size when maximized (qt_title_bar.h).
  // Seen with 6.4.2; no Qt is known to let a window refuse it, so the window
  // draws its own bar for every QT_VERSION until one does.
  if (OnWayland()) {
    window_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Owned by the window, which it sizes round the client area.
    new TitleBar(window_, *client_, ToQString(layout.Caption), icon,
                 [&events = design.events] { events.CloseBoxPressed(); });
  } else {
    window_.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window_.setFixedSize(client_->size());
  }
  window_.setWindowTitle(ToQString(layout.Caption));
  window_.setObjectName(ToQString(layout.Name));
  window_.move(layout.Left, layout.Top);
  // Its children cover it whole: nothing of its own is ever painted.
  window_.setAttribute(Qt::WA_OpaquePaintEvent);
  window_.setFont(ToQFont(layout.Font));
  if (!icon.isNull()) {
    window_.setWindowIcon(icon);
    // Message boxes and any window without one of its own show it too.
    QApplication::setWindowIcon(icon);
  }

  for (std::size_t i = 0; i < layout.Buttons.size(); ++i) {
    const TButtonLayout& b = layout.Buttons[i];
    auto* button = new QPushButton(ToQString(b.Caption), client_);
    button->setObjectName(ToQString(b.Name));
    button->setGeometry(b.Left, b.Top, b.Width, b.Height);
    button->setFocusPolicy(Qt::StrongFocus);
    // Enter as well as Space presses the focused button.
    button->setAutoDefault(true);
    // Shrink the face until the caption fits its button.
    QFont font = window_.font();
    while (font.pixelSize() > 8 &&
           QFontMetrics(font).horizontalAdvance(button->text()) > b.Width - kCaptionMargin) {
      font.setPixelSize(font.pixelSize() - 1);
    }
    button->setFont(font);
    QObject::connect(button, &QPushButton::clicked, button,
                     [&events = design.events, i] { events.ButtonClicked(i); });
    buttons_.push_back(button);
  }
  QWidget* previous = nullptr;
  for (std::size_t i : design.tabOrder) {
    if (previous != nullptr) QWidget::setTabOrder(previous, buttons_[i]);
    previous = buttons_[i];
  }
}

QtWindow::~QtWindow() = default;

void QtWindow::Hide() {
  if (better_) better_->Hidden();
  window_.hide();
}

Surface QtWindow::LockSurface() {
  if (better_ && !better_->Lock()) better_.reset();
  // constBits: the image is never copied, so writing through it is writing
  // the surface itself, with no check for copies on every frame.
  auto* bits = const_cast<std::uint8_t*>(surface_.constBits());
  return {bits, static_cast<std::size_t>(surface_.bytesPerLine()), PixelLayout::Xrgb32,
          surface_.width(), surface_.height()};
}

void QtWindow::Put(Rect r, bool picture) {
  // A hidden window is painted whole, from the surface, when it is shown.
  if (!window_.isVisible()) return;
  const QRect client(r.left, r.top, r.width, r.height);
  if (!betterSought_) {
    const QWindow* handle = window_.windowHandle();
    if (handle != nullptr && handle->isExposed()) {
      betterSought_ = true;
      better_ = BestPresenter({window_, *client_, surface_});
    }
  }
  if (better_) {
    const Presenter::Put put = better_->Show(client, picture);
    if (put == Presenter::Put::kShown) return;
    if (put == Presenter::Put::kLost) better_.reset();
  }
  store_.Show(client, picture);
}

// No platform of the toolkit has a raster "Terminal"; other faces stand in
// for the Windows ones, and canvas text is never smoothed, as on Windows.
SystemFace QtWindow::SetTextFont(const TFont& font) {
  textFont_ = ToQFont(font);
  textFont_.setStyleStrategy(QFont::NoAntialias);
  return SystemFace::Substitute;
}

Rect QtWindow::DrawText(int x, int y, std::string_view text, TColor color) {
  const QString qtext = ToQString(text);
  const QFontMetrics metrics(textFont_);
  QPainter painter(&surface_);
  // Transparent text: a text cell may be taller than the line spacing asked
  // for, and an opaque one would cut off the text above it.
  painter.setFont(textFont_);
  painter.setPen(ToQColor(color));
  painter.drawText(x, y + metrics.ascent(), qtext);
  return {x, y, metrics.horizontalAdvance(qtext), metrics.height()};
}

void QtWindow::DescribeRegion(Rect r, std::string_view text) {
  if (region_ == nullptr) {
    region_ = new DescribedRegion(*client_);
    region_->show();
  }
  region_->setGeometry(r.left, r.top, r.width, r.height);
  region_->setAccessibleName(ToQString(text));
}

}  // namespace framework::platform
