// The framework's primitives on Qt 6 Widgets. A window draws from a retained
// client surface that every repaint shows, so what the program drew outside
// paint handling survives the window being covered; on X that surface is
// shared with the server (x11_shared_surface.h).
#include <errno.h>

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform.h"
#include "framework/qt/qt_platform_choice.h"
#include "framework/qt/x11_shared_surface.h"

namespace framework::platform {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The Windows faces the program names are not on Linux: stand in the
// desktop's sans face for "MS Sans Serif" and a fixed-pitch face for "Terminal".
QFont ToQFont(const TFont& font) {
  QFont qfont;
  if (font.Name == "Terminal") {
    qfont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  } else if (font.Name == "MS Sans Serif") {
    qfont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  } else {
    qfont = QFont(ToQString(font.Name));
  }
  qfont.setPixelSize(font.PixelHeight());
  // Text is drawn at the window's own pixel size and scaled with the picture;
  // hinted glyphs keep it as sharp on a scaled screen as on a plain one.
  qfont.setHintingPreference(QFont::PreferFullHinting);
  return qfont;
}

// Every image file of the program's resources under /icons/NAME.
QIcon LoadIcon(std::string_view name) {
  QIcon icon;
  if (name.empty()) return icon;
  const QDir folder(":/icons/" + ToQString(name));
  for (const QString& file : folder.entryList(QDir::Files)) icon.addFile(folder.filePath(file));
  return icon;
}

// ---------------------------------------------------------------- a window

constexpr int kCaptionMargin = 8;

// The title bar and border a window draws itself where the window system
// leaves them to the program. Qt 6.4 draws its own on Wayland, and that one
// always offers minimize and maximize: maximizing a fixed-size window there is
// a protocol error that ends the program on weston. Ours offers what the
// layout does: the system menu (the icon) and the close box.
class TitleBar {
 public:
  static constexpr int kBorder = 1;

  TitleBar(QString title, QIcon icon)
      : title_(std::move(title)),
        icon_(std::move(icon)),
        font_(QFontDatabase::systemFont(QFontDatabase::TitleFont)) {
    font_.setBold(true);
    height_ = std::max(kIconSize + 6, QFontMetrics(font_).height() + 8);
  }

  // Where the client area starts in the window.
  QPoint ClientOrigin() const { return {kBorder, kBorder + height_}; }
  QSize WindowSize(QSize client) const {
    return client + QSize(2 * kBorder, 2 * kBorder + height_);
  }

  QRect Bar(int windowWidth) const {
    return {kBorder, kBorder, windowWidth - 2 * kBorder, height_};
  }
  QRect Icon() const {
    return {kBorder + 4, kBorder + (height_ - kIconSize) / 2, kIconSize, kIconSize};
  }
  QRect CloseBox(int windowWidth) const {
    const int side = height_ - 4;
    return {windowWidth - kBorder - 2 - side, kBorder + 2, side, side};
  }

  void Paint(QPainter& painter, QSize window, const QPalette& palette, bool active, bool closeHot,
             bool closeDown) const {
    const QColor bar = active ? palette.color(QPalette::Active, QPalette::Highlight)
                              : palette.color(QPalette::Inactive, QPalette::Window).darker(115);
    const QColor text = active ? palette.color(QPalette::Active, QPalette::HighlightedText)
                               : palette.color(QPalette::Disabled, QPalette::WindowText);
    painter.save();
    painter.setPen(Qt::NoPen);
    // The border in the title bar's colour, as one frame around the client area.
    painter.fillRect(QRect(QPoint(), window), active ? bar.darker(130) : bar);
    const QRect barRect = Bar(window.width());
    painter.fillRect(barRect, bar);
    icon_.paint(&painter, Icon());

    const QRect close = CloseBox(window.width());
    QColor cross = text;
    if (closeHot || closeDown) {
      painter.fillRect(close, closeDown ? QColor(0x94, 0x1e, 0x12) : QColor(0xc4, 0x2b, 0x1c));
      cross = Qt::white;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(cross, 1.5));
    const QRectF x = QRectF(close).adjusted(close.width() * 0.3, close.height() * 0.3,
                                            -close.width() * 0.3, -close.height() * 0.3);
    painter.drawLine(x.topLeft(), x.bottomRight());
    painter.drawLine(x.topRight(), x.bottomLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setFont(font_);
    painter.setPen(text);
    const QRect textRect(Icon().right() + 6, barRect.top(), close.left() - Icon().right() - 10,
                         barRect.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font_).elidedText(title_, Qt::ElideRight, textRect.width()));
    painter.restore();
  }

 private:
  static constexpr int kIconSize = 16;

  QString title_;
  QIcon icon_;
  QFont font_;
  int height_ = 0;
};

class FormWidget final : public QWidget {
 public:
  FormWidget(const QImage& surface, WindowEvents& events) : surface_(surface), events_(events) {}

  // Has the window draw its own title bar and border around the client area.
  void DrawOwnTitleBar(const QString& title, const QIcon& icon) {
    titleBar_.emplace(title, icon);
    setMouseTracking(true);
    // The system menu, also where the window system would have had it.
    auto* close = new QAction(QStringLiteral("&Close"), this);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, this, [this] { events_.CloseBoxPressed(); });
    addAction(close);
    systemMenu_.addAction(close);
  }

  QPoint ClientOrigin() const { return titleBar_ ? titleBar_->ClientOrigin() : QPoint(); }
  QSize WindowSize(QSize client) const {
    return titleBar_ ? titleBar_->WindowSize(client) : client;
  }

 protected:
  void showEvent(QShowEvent* event) override {
    if (titleBar_ && windowHandle() != nullptr && !watchingStates_) {
      windowHandle()->installEventFilter(this);
      watchingStates_ = true;
    }
    QWidget::showEvent(event);
  }

  // The compositor may still maximize the window (weston does on its own
  // key), and it then requires the window to take the size it names: one more
  // picture at the fixed size is a protocol error that ends the program, and
  // asking to be put back is not answered until a picture at that size came.
  // The window declines by leaving the screen and coming back as it was; the
  // compositor places it afresh. Full screen keeps the size: the compositor
  // centres the window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange && watched == windowHandle() &&
        windowHandle()->windowStates().testFlag(Qt::WindowMaximized)) {
      QWidget* focus = focusWidget();
      hide();
      windowHandle()->setWindowStates(windowHandle()->windowStates() & ~Qt::WindowMaximized);
      show();
      if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect client(ClientOrigin(), surface_.size());
    if (titleBar_ && !client.contains(event->rect())) {
      titleBar_->Paint(painter, size(), palette(), isActiveWindow(), closeHot_, closeDown_);
    }
    // On a scaled screen the lamps stay crisp: nearest-neighbour sampling.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect dirty = event->rect() & client;
    if (!dirty.isEmpty()) painter.drawImage(dirty, surface_, dirty.translated(-client.topLeft()));
  }

  void closeEvent(QCloseEvent* event) override {
    // The window stays up until the message loop sees the terminate request.
    event->ignore();
    events_.CloseBoxPressed();
  }

  void changeEvent(QEvent* event) override {
    if (titleBar_ && event->type() == QEvent::ActivationChange) update(titleBar_->Bar(width()));
    QWidget::changeEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (!titleBar_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (titleBar_->CloseBox(width()).contains(at)) {
      SetCloseBox(true, true);
    } else if (titleBar_->Icon().contains(at)) {
      systemMenu_.popup(mapToGlobal(titleBar_->Icon().bottomLeft() + QPoint(0, 1)));
    } else if (at.y() < ClientOrigin().y() && windowHandle() != nullptr) {
      // The window system moves the window while the button is held.
      windowHandle()->startSystemMove();
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!titleBar_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool closing =
        closeDown_ && titleBar_->CloseBox(width()).contains(event->position().toPoint());
    SetCloseBox(closeHot_, false);
    if (closing) events_.CloseBoxPressed();
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // As on Windows: a double click on the icon closes; on the rest of the
    // title bar it would maximize, which a fixed-size window does not.
    if (titleBar_ && event->button() == Qt::LeftButton &&
        titleBar_->Icon().contains(event->position().toPoint())) {
      systemMenu_.hide();
      events_.CloseBoxPressed();
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (titleBar_) {
      SetCloseBox(titleBar_->CloseBox(width()).contains(event->position().toPoint()), closeDown_);
    }
    QWidget::mouseMoveEvent(event);
  }

  void leaveEvent(QEvent* event) override {
    if (titleBar_) SetCloseBox(false, closeDown_);
    QWidget::leaveEvent(event);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    if (titleBar_ && event->pos().y() < ClientOrigin().y()) systemMenu_.popup(event->globalPos());
  }

 private:
  void SetCloseBox(bool hot, bool down) {
    if (hot == closeHot_ && down == closeDown_) return;
    closeHot_ = hot;
    closeDown_ = down;
    update(titleBar_->CloseBox(width()));
  }

  const QImage& surface_;
  WindowEvents& events_;
  std::optional<TitleBar> titleBar_;
  QMenu systemMenu_;
  bool closeHot_ = false;   // the pointer is over the close box
  bool closeDown_ = false;  // the close box is pressed
  bool watchingStates_ = false;
};

class QtWindow final : public Window {
 public:
  explicit QtWindow(const WindowDesign& design)
      : surface_(design.layout.ClientWidth, design.layout.ClientHeight, QImage::Format_RGB32),
        widget_(surface_, design.events) {
    const TFormLayout& layout = design.layout;
    const QIcon icon = LoadIcon(design.icon);
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
      widget_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
      widget_.DrawOwnTitleBar(ToQString(layout.Caption), icon);
    } else {
      widget_.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    }
    widget_.setWindowTitle(ToQString(layout.Caption));
    widget_.setObjectName(ToQString(layout.Name));
    widget_.setFixedSize(widget_.WindowSize(QSize(layout.ClientWidth, layout.ClientHeight)));
    widget_.move(layout.Left, layout.Top);
    widget_.setAttribute(Qt::WA_OpaquePaintEvent);
    widget_.setFont(ToQFont(layout.Font));
    if (!icon.isNull()) {
      widget_.setWindowIcon(icon);
      // Message boxes and any window without one of its own show it too.
      QApplication::setWindowIcon(icon);
    }

    for (std::size_t i = 0; i < layout.Buttons.size(); ++i) {
      const TButtonLayout& b = layout.Buttons[i];
      auto* button = new QPushButton(ToQString(b.Caption), &widget_);
      button->setObjectName(ToQString(b.Name));
      button->setGeometry(
          QRect(b.Left, b.Top, b.Width, b.Height).translated(widget_.ClientOrigin()));
      button->setFocusPolicy(Qt::StrongFocus);
      // Enter as well as Space presses the focused button.
      button->setAutoDefault(true);
      // Shrink the face until the caption fits its button.
      QFont font = widget_.font();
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

  ~QtWindow() override {
    // The surface may be a view of the shared memory, which goes first.
    surface_ = QImage();
    shared_.reset();
  }

  void Show() override { widget_.show(); }
  void Hide() override { widget_.hide(); }
  bool Visible() const override { return widget_.isVisible(); }
  void FocusButton(std::size_t button) override { buttons_[button]->setFocus(Qt::TabFocusReason); }

  Surface LockSurface() override {
    // On X the server may still be reading the last rectangle put.
    if (shared_ && !shared_->WaitUntilRead()) StopSharing();
    // constBits: the image is never copied, so writing through it is writing
    // the surface itself, with no check for copies on every frame.
    auto* bits = const_cast<std::uint8_t*>(surface_.constBits());
    return {bits, static_cast<std::size_t>(surface_.bytesPerLine()), PixelLayout::Xrgb32,
            surface_.width(), surface_.height()};
  }

  // On X the surface is memory shared with the server and the rectangle goes
  // straight from it to the window. Elsewhere the rows go into the window's
  // backing store, which is flushed at once: a repaint's events and painter
  // set-up would cost about a quarter of a frame more. A store that is not a
  // plain 32-bit image at one pixel per logical pixel gets the repaint.
  void PutOnScreen(Rect r) override {
    // A hidden window is painted whole, from the surface, when it is shown.
    if (!widget_.isVisible()) return;
    const QRect client(r.left, r.top, r.width, r.height);
    const QRect rect = client.translated(widget_.ClientOrigin());
    QWindow* window = widget_.windowHandle();
    const bool exposed = window != nullptr && window->isExposed();
    // Shared pixels are the screen's: a scaled window keeps the backing store.
    const bool unscaled = exposed && window->devicePixelRatio() == 1;
    if (unscaled && !shareTried_) Share();
    if (shared_ && unscaled) {
      shared_->Put(client);
      return;
    }
    // Until the window is on screen, the repaint only records what to paint.
    QBackingStore* store = widget_.backingStore();
    const bool onScreen =
        store != nullptr && exposed && QRect(QPoint(), store->size()).contains(rect);
    if (onScreen && CopyToStore(*store, rect)) {
      store->flush(shownRegion_, window);
    } else {
      widget_.repaint(rect);
    }
  }

  void Repaint() override { widget_.update(); }

  // No platform of the toolkit has a raster "Terminal"; other faces stand in
  // for the Windows ones, and canvas text is never smoothed, as on Windows.
  bool SetTextFont(const TFont& font) override {
    textFont_ = ToQFont(font);
    textFont_.setStyleStrategy(QFont::NoAntialias);
    return false;
  }

  Rect DrawText(int x, int y, std::string_view text, TColor color) override {
    const QString qtext = ToQString(text);
    const QFontMetrics metrics(textFont_);
    QPainter painter(&surface_);
    // Transparent text: a label's cell is taller than the seven-row bands, and
    // an opaque cell would cut off the label above it.
    painter.setFont(textFont_);
    painter.setPen(ToQColor(color));
    painter.drawText(x, y + metrics.ascent(), qtext);
    return {x, y, metrics.horizontalAdvance(qtext), metrics.height()};
  }

  Traits GetTraits() const override {
    const Qt::WindowFlags flags = widget_.windowFlags();
    return {widget_.minimumSize() != widget_.maximumSize(),
            flags.testFlag(Qt::WindowMinimizeButtonHint),
            flags.testFlag(Qt::WindowMaximizeButtonHint)};
  }

  TBitmap Snapshot() override {
    QImage image(surface_.size(), QImage::Format_RGB32);
    widget_.render(&image, QPoint(), QRegion(QRect(widget_.ClientOrigin(), surface_.size())));
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetWidth(image.width());
    bitmap.SetHeight(image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      std::uint8_t* dst = bitmap.ScanLine(y);
      for (int x = 0; x < image.width(); ++x) {
        dst[3 * x] = static_cast<std::uint8_t>(qBlue(src[x]));
        dst[3 * x + 1] = static_cast<std::uint8_t>(qGreen(src[x]));
        dst[3 * x + 2] = static_cast<std::uint8_t>(qRed(src[x]));
      }
    }
    return bitmap;
  }

  void PostClick(std::size_t button) override {
    QMetaObject::invokeMethod(buttons_[button], &QPushButton::click, Qt::QueuedConnection);
  }

  void PostCloseBox() override { QCoreApplication::postEvent(&widget_, new QCloseEvent); }

  int CaptionTextWidth(std::size_t button) const override {
    const QPushButton* b = buttons_[button];
    return QFontMetrics(b->font()).horizontalAdvance(b->text());
  }

  bool ButtonFocused(std::size_t button) const override {
    return widget_.focusWidget() == buttons_[button];
  }

 private:
  void Share() {
    shareTried_ = true;
    shared_ = X11SharedSurface::Create(widget_);
    if (!shared_) return;
    QImage shared(shared_->Bits(), surface_.width(), surface_.height(), shared_->BytesPerLine(),
                  QImage::Format_RGB32);
    CopyRows(surface_, shared);
    surface_ = std::move(shared);
  }

  // The server stopped reading what was put: the surface becomes memory of
  // our own again, and every repaint comes from the backing store.
  void StopSharing() {
    QImage own(surface_.size(), QImage::Format_RGB32);
    CopyRows(surface_, own);
    surface_ = std::move(own);
    shared_.reset();
    widget_.update();
  }

  static void CopyRows(const QImage& from, QImage& to) {
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(from.width());
    for (int y = 0; y < from.height(); ++y)
      std::memcpy(to.scanLine(y), from.constScanLine(y), rowBytes);
  }

  bool CopyToStore(QBackingStore& store, const QRect& rect) {
    // Kept from frame to frame: making a region allocates.
    if (shownRegion_.boundingRect() != rect) shownRegion_ = QRegion(rect);
    store.beginPaint(shownRegion_);
    auto* image = dynamic_cast<QImage*>(store.paintDevice());
    const bool plain = image != nullptr && image->devicePixelRatio() == 1 &&
                       image->rect().contains(rect) &&
                       (image->format() == QImage::Format_RGB32 ||
                        image->format() == QImage::Format_ARGB32_Premultiplied);
    if (plain) {
      uchar* bits = image->bits();
      const qsizetype pitch = image->bytesPerLine();
      const std::size_t rowBytes = 4 * static_cast<std::size_t>(rect.width());
      const QPoint origin = widget_.ClientOrigin();
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memcpy(bits + y * pitch + 4 * rect.left(),
                    surface_.constScanLine(y - origin.y()) + 4 * (rect.left() - origin.x()),
                    rowBytes);
      }
    }
    store.endPaint();
    return plain;
  }

  // Declared before the widget, which paints from it.
  QImage surface_;
  FormWidget widget_;
  std::vector<QPushButton*> buttons_;  // children of the widget
  QFont textFont_;
  QRegion shownRegion_;
  std::unique_ptr<X11SharedSurface> shared_;
  bool shareTried_ = false;
};

// ---------------------------------------------------------------- the platform

QtMessageHandler previousHandler = nullptr;

// Active while the toolkit connects: the platform plugin's complaints are
// held back, as the display was checked before. A fatal one still goes out.
void QuietWhileConnecting(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  if (type == QtFatalMsg && previousHandler != nullptr) previousHandler(type, context, message);
}

class QtPlatform final : public Platform {
 public:
  std::string OpenDisplay() override {
    if (app_) return "";
    if (std::string missing = ToolkitDisplayMissing(); !missing.empty()) return missing;
    // Whole-number scale factors keep every lamp the same size on screen.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    previousHandler = qInstallMessageHandler(QuietWhileConnecting);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    qInstallMessageHandler(previousHandler);
    // The desktop entry is named after the executable.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(name_.c_str()));
    QApplication::setQuitOnLastWindowClosed(false);
    return "";
  }

  bool DisplayOpen() const override { return app_ != nullptr; }
  void CloseDisplay() override {
    // Qt 6.4's Wayland platform can hang for good in its teardown: stopping its
    // event thread just after handing it a prepared read leaves that read open,
    // and its second event thread then waits on it for ever. The application
    // ends with the process there; the toolkit still holds it, so nothing leaks.
    if (app_ && QGuiApplication::platformName() == "wayland") (void)app_.release();
    app_.reset();
  }

  std::unique_ptr<Window> CreateWindow(const WindowDesign& design) override {
    return std::make_unique<QtWindow>(design);
  }

  bool PumpEvents() override {
    // Posted events (queued clicks, close requests) are among those processed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
  }

  bool WaitEvents() override {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
  }

  void Sleep(unsigned milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  void ShowMessage(Window*, std::string_view title, std::string_view text) override {
    QMessageBox::critical(nullptr, ToQString(title), ToQString(text));
  }

 private:
  // The toolkit takes its name for the program from the command line's first
  // word, which the framework does not pass on: the executable's own name.
  std::string name_ = program_invocation_short_name;
  int argc_ = 1;
  char* argv_[2] = {name_.data(), nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace

Platform& ThePlatform() {
  static QtPlatform platform;
  return platform;
}

}  // namespace framework::platform
