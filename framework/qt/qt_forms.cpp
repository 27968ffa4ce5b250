// The framework's primitives on Qt 6 Widgets. A window draws from a retained
// client surface that every repaint shows, so what the program drew outside
// paint handling survives the window being covered; on X that surface is
// shared with the server (x11_shared_surface.h); on Wayland the window draws
// its own title bar (qt_title_bar.h) and the picture has a surface of its own
// (wayland_subsurface.h). A described region is an accessible image over the
// client area that draws nothing.
#include <errno.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/pixels.h"
#include "framework/platform.h"
#include "framework/qt/display_loss.h"
#include "framework/qt/qt_platform_choice.h"
#include "framework/qt/qt_title_bar.h"
#include "framework/qt/wayland_frame_sync.h"
#include "framework/qt/wayland_subsurface.h"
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

// The client area, shown from the window's surface; its coordinates are the
// surface's. Where the window draws its own title bar, the bar puts the area
// in its place and lies beneath it (qt_title_bar.h).
class ClientArea final : public QWidget {
 public:
  ClientArea(const QImage& surface, QWidget& window) : QWidget(&window), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(surface.size());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // On a scaled screen the lamps stay crisp: nearest-neighbour sampling.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect dirty = event->rect() & surface_.rect();
    if (!dirty.isEmpty()) painter.drawImage(dirty, surface_, dirty);
  }

 private:
  const QImage& surface_;
};

// A region of the client area as assistive technology sees it: an image
// named by what it shows. It lies over the client area's pixels and draws
// none of its own, and every click goes through it to what is beneath.
class DescribedRegion final : public QWidget {
 public:
  explicit DescribedRegion(QWidget& client) : QWidget(&client) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
};

QAccessibleInterface* AccessibleRegion(const QString&, QObject* object) {
  auto* region = dynamic_cast<DescribedRegion*>(object);
  return region != nullptr ? new QAccessibleWidget(region, QAccessible::Graphic) : nullptr;
}

// Whichever way it is hidden or destroyed, a window first waits for the
// answer to its last frame (wayland_frame_sync.h).
class FormWindow final : public QWidget {
 public:
  explicit FormWindow(WindowEvents& events) : events_(events) {}
  ~FormWindow() override { SettleFrameCallback(*this); }
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void setVisible(bool visible) override {
    if (!visible) SettleFrameCallback(*this);
    QWidget::setVisible(visible);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The window stays up until the message loop sees the terminate request.
    event->ignore();
    events_.CloseBoxPressed();
  }

 private:
  WindowEvents& events_;
};

class QtWindow final : public Window {
 public:
  explicit QtWindow(const WindowDesign& design)
      : surface_(design.layout.ClientWidth, design.layout.ClientHeight, QImage::Format_RGB32),
        window_(design.events),
        client_(new ClientArea(surface_, window_)) {
    const TFormLayout& layout = design.layout;
    const QIcon icon = LoadIcon(design.icon);
    if (onWayland_) {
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

  ~QtWindow() override {
    // The surface may be a view of the shared memory, which goes first.
    surface_ = QImage();
    shared_.reset();
    picture_.reset();
  }

  void Show() override { window_.show(); }
  void Hide() override {
    // The window's surface goes, and the picture's with it.
    picture_.reset();
    window_.hide();
  }
  bool Visible() const override { return window_.isVisible(); }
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
    if (!window_.isVisible()) return;
    const QRect client(r.left, r.top, r.width, r.height);
    const QRect rect = client.translated(client_->pos());  // in the window
    // Text over the picture is beneath its surface: the surface takes it too.
    if (picture_ && picture_->Area().intersects(rect)) {
      const QRect area = picture_->Area().translated(-client_->pos());
      PutOnPictureSurface(area);
    }
    QWindow* window = window_.windowHandle();
    const bool exposed = window != nullptr && window->isExposed();
    // Shared pixels are the screen's: a scaled window keeps the backing store.
    const bool unscaled = exposed && window->devicePixelRatio() == 1;
    if (unscaled && !shareTried_) Share();
    if (shared_ && unscaled) {
      shared_->Put(client);
      return;
    }
    // Until the window is on screen, the repaint only records what to paint.
    QBackingStore* store = window_.backingStore();
    const bool onScreen =
        store != nullptr && exposed && QRect(QPoint(), store->size()).contains(rect);
    if (onScreen && CopyToStore(*store, rect)) {
      store->flush(shownRegion_, window);
    } else {
      client_->repaint(client);
    }
  }

  // On Wayland the picture goes through a surface of its own, placed over the
  // window's; what it cannot show goes the way of every other rectangle.
  void PutPicture(Rect r) override {
    if (!window_.isVisible()) return;
    const QRect client(r.left, r.top, r.width, r.height);
    if (!onWayland_ || !PutOnPictureSurface(client)) PutOnScreen(r);
  }

  void Repaint() override { client_->update(); }

  // No platform of the toolkit has a raster "Terminal"; other faces stand in
  // for the Windows ones, and canvas text is never smoothed, as on Windows.
  SystemFace SetTextFont(const TFont& font) override {
    textFont_ = ToQFont(font);
    textFont_.setStyleStrategy(QFont::NoAntialias);
    return SystemFace::Substitute;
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

  void DescribeRegion(Rect r, std::string_view text) override {
    if (region_ == nullptr) {
      region_ = new DescribedRegion(*client_);
      region_->show();
    }
    region_->setGeometry(r.left, r.top, r.width, r.height);
    region_->setAccessibleName(ToQString(text));
  }

  Traits GetTraits() const override {
    const Qt::WindowFlags flags = window_.windowFlags();
    return {window_.minimumSize() != window_.maximumSize(),
            flags.testFlag(Qt::WindowMinimizeButtonHint),
            flags.testFlag(Qt::WindowMaximizeButtonHint)};
  }

  TBitmap Snapshot() override {
    QImage image(surface_.size(), QImage::Format_RGB32);
    client_->render(&image);
    return BitmapOf({image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                     PixelLayout::Xrgb32, image.width(), image.height()});
  }

  void PostClick(std::size_t button) override {
    QMetaObject::invokeMethod(buttons_[button], &QPushButton::click, Qt::QueuedConnection);
  }

  void PostCloseBox() override { QCoreApplication::postEvent(&window_, new QCloseEvent); }

  int CaptionTextWidth(std::size_t button) const override {
    const QPushButton* b = buttons_[button];
    return QFontMetrics(b->font()).horizontalAdvance(b->text());
  }

  bool ButtonFocused(std::size_t button) const override {
    return window_.focusWidget() == buttons_[button];
  }

 private:
  void Share() {
    shareTried_ = true;
    shared_ = X11SharedSurface::Create(*client_);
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
    client_->update();
  }

  bool PutOnPictureSurface(const QRect& client) {
    QWindow* window = window_.windowHandle();
    const QRect area = client.translated(client_->pos());  // in the window
    if (picture_ && (picture_->Lost() || picture_->Area() != area || window == nullptr ||
                     window->devicePixelRatio() != picture_->Scale()))
      DropPictureSurface();
    if (!picture_) {
      // Made again once the window is back on screen, unless the compositor
      // stopped giving buffers back, or has not what it takes.
      if (pictureRefused_ || window == nullptr || !window->isExposed()) return false;
      picture_ = WaylandSubsurface::Create(window_, area);
      if (!picture_) {
        pictureRefused_ = true;
        return false;
      }
      // The subsurface takes its place with the window's next commit, which
      // the toolkit makes for this repaint; until then the store shows it.
      client_->update(client);
    }
    if (picture_->Put(surface_.constScanLine(client.top()) + 4 * client.left(),
                      surface_.bytesPerLine()))
      return true;
    DropPictureSurface();
    pictureRefused_ = true;
    return false;
  }

  // The backing store beneath the picture's surface was not kept up: it is
  // painted again from the window's surface.
  void DropPictureSurface() {
    const QRect area = picture_->Area().translated(-client_->pos());
    picture_.reset();
    client_->update(area);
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
      const QPoint origin = client_->pos();
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memcpy(bits + y * pitch + 4 * rect.left(),
                    surface_.constScanLine(y - origin.y()) + 4 * (rect.left() - origin.x()),
                    rowBytes);
      }
    }
    store.endPaint();
    return plain;
  }

  const bool onWayland_ = QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
  // Declared before the window, whose client area paints from it.
  QImage surface_;
  FormWindow window_;
  ClientArea* client_;                 // a child of the window
  std::vector<QPushButton*> buttons_;  // children of the client area
  DescribedRegion* region_ = nullptr;  // a child of the client area, once described
  QFont textFont_;
  QRegion shownRegion_;
  std::unique_ptr<X11SharedSurface> shared_;
  bool shareTried_ = false;
  // Declared after the window, whose surface it is placed on: it goes first.
  std::unique_ptr<WaylandSubsurface> picture_;
  bool pictureRefused_ = false;
};

// ---------------------------------------------------------------- the platform

// The toolkit's critical message box, which waits for the answer to its last
// frame before it goes, as the windows do (wayland_frame_sync.h).
class MessageBox final : public QMessageBox {
 public:
  MessageBox(const QString& title, const QString& text)
      : QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok) {}

  void setVisible(bool visible) override {
    if (!visible) SettleFrameCallback(*this);
    QMessageBox::setVisible(visible);
  }
};

QtMessageHandler previousHandler = nullptr;
QString firstComplaint;

// Active while the toolkit connects: the platform plugin's complaints are
// held back, as the display was checked before. If it cannot connect after
// all (the display went in between, or -platform names a plugin there is
// not), its fatal message would abort with a core file and a page of advice:
// the first complaint, which names the cause, is said in one line instead, and
// the process ends as a failed start-up does, with nothing of ours begun.
void QuietWhileConnecting(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (firstComplaint.isEmpty()) firstComplaint = message.section(QLatin1Char('\n'), 0, 0);
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "%s: the window system could not be started: %s\n",
               program_invocation_short_name, qPrintable(firstComplaint));
  std::fflush(stderr);
  std::_Exit(1);
}

class QtPlatform final : public Platform {
 public:
  std::string OpenDisplay(int& argc, char** argv) override {
    if (app_) return "";
    int& toolkitArgc = argc > 0 ? argc : argc_;
    char** toolkitArgv = argc > 0 ? argv : argv_;
    if (std::string missing = ToolkitDisplayMissing(toolkitArgc, toolkitArgv); !missing.empty())
      return missing;
    // Whole-number scale factors keep every lamp the same size on screen.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    previousHandler = qInstallMessageHandler(QuietWhileConnecting);
    app_ = std::make_unique<QApplication>(toolkitArgc, toolkitArgv);
    qInstallMessageHandler(previousHandler);
    // The desktop entry is named after the executable.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(name_.c_str()));
    QApplication::setQuitOnLastWindowClosed(false);
    QAccessible::installFactory(AccessibleRegion);
    SayWhenDisplayIsLost();
    return "";
  }

  int OptionWords(std::string_view word) const override { return ToolkitOptionWords(word); }

  bool DisplayOpen() const override { return app_ != nullptr; }
  void CloseDisplay() override {
    // Qt 6.4's Wayland platform can hang for good in its teardown: stopping its
    // event thread just after handing it a prepared read leaves that read open,
    // and its second event thread then waits on it for ever. The application
    // ends with the process there; the toolkit still holds it, so nothing leaks.
    if (!app_) return;
    StopWatchingDisplay();
    if (QGuiApplication::platformName() == "wayland") (void)app_.release();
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
    MessageBox box(ToQString(title), ToQString(text));
    box.exec();
  }

 private:
  // The toolkit takes its name for the program from the command line's first
  // word; without a command line, the executable's own name.
  std::string name_ = program_invocation_short_name;
  int argc_ = 1;
  char* argv_[2] = {name_.data(), nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace

// Never destroyed: the application object is the program's to end, through
// CloseDisplay as its TApplication goes. When the toolkit itself ends the
// process (exit(1) on a lost X server, from inside its event handling), exit's
// handlers must not destroy the application under the handling that called
// them; the process's end takes it, as it would a bare Qt program's.
Platform& ThePlatform() {
  static QtPlatform* const platform = new QtPlatform;
  return *platform;
}

}  // namespace framework::platform
