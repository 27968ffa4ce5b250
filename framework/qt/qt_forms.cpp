// The framework on Qt 6 Widgets. Forms draw into a retained client surface
// that every repaint shows, so what the program drew outside paint handling
// survives the window being covered.
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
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

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "framework/bitmap_face.h"
#include "framework/forms.h"
#include "framework/qt/x11_shared_surface.h"

namespace framework {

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

// A message handler active while the application connects to the display:
// the platform plugin's complaints are held back, and a failure to connect
// becomes one clear line instead of an abort.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) return;
  // Both variables, set or not: either can be the one the user meant.
  const auto named = [](const char* name) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QByteArray(name) + " is not set" : QByteArray(name) + "=" + value;
  };
  std::fprintf(
      stderr,
      "tumbrix: cannot open a display (%s, %s).\n"
      "Run Tumbrix on a desktop session, or under a virtual X server: xvfb-run -a tumbrix\n",
      named("WAYLAND_DISPLAY").constData(), named("DISPLAY").constData());
  (void)message;
  std::_Exit(1);
}

constexpr int kCaptionMargin = 8;

// A 24-bit pixel's bytes (blue, green, red) are the first three of an RGB32
// pixel's, so converting only inserts an opaque fourth byte. Three words hold
// four pixels; SSSE3 expands sixteen pixels a step, at about twice a memcpy.
void BgrToRgb32Portable(const std::uint8_t* src, QRgb* dst, int count) {
  constexpr std::uint32_t opaque = 0xff000000u;
  int i = 0;
  for (; i + 4 <= count; i += 4, src += 12, dst += 4) {
    std::uint32_t w0, w1, w2;
    std::memcpy(&w0, src, 4);
    std::memcpy(&w1, src + 4, 4);
    std::memcpy(&w2, src + 8, 4);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
      dst[0] = opaque | w0;
      dst[1] = opaque | (w0 >> 24) | (w1 << 8);
      dst[2] = opaque | (w1 >> 16) | (w2 << 16);
      dst[3] = opaque | (w2 >> 8);
    } else {
      for (int k = 0; k < 4; ++k) dst[k] = qRgb(src[3 * k + 2], src[3 * k + 1], src[3 * k]);
    }
  }
  for (; i < count; ++i, src += 3, ++dst) *dst = qRgb(src[2], src[1], src[0]);
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels from the low twelve bytes of a register.
__attribute__((target("ssse3"))) void StoreFour(QRgb* dst, __m128i bytes) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
}

__attribute__((target("ssse3"))) void BgrToRgb32Ssse3(const std::uint8_t* src, QRgb* dst,
                                                      int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16, src += 48, dst += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    StoreFour(dst, a);
    StoreFour(dst + 4, _mm_alignr_epi8(b, a, 12));
    StoreFour(dst + 8, _mm_alignr_epi8(c, b, 8));
    StoreFour(dst + 12, _mm_srli_si128(c, 4));
  }
  BgrToRgb32Portable(src, dst, count - i);
}

void BgrToRgb32(const std::uint8_t* src, QRgb* dst, int count) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    BgrToRgb32Ssse3(src, dst, count);
  } else {
    BgrToRgb32Portable(src, dst, count);
  }
}
#else
void BgrToRgb32(const std::uint8_t* src, QRgb* dst, int count) {
  BgrToRgb32Portable(src, dst, count);
}
#endif

}  // namespace

// ---------------------------------------------------------------- widgets

class FormWidget : public QWidget {
 public:
  explicit FormWidget(TForm& form) : form_(form) {}

  QImage surface;

  ~FormWidget() override {
    if (shared_ && windowHandle() != nullptr) windowHandle()->removeEventFilter(this);
    // The surface may be a view of the shared memory, which goes first.
    surface = QImage();
    shared_.reset();
  }

  // The surface, ready to be written: on X the server may still be reading
  // the last frame put from it.
  QImage& WritableSurface() {
    if (shared_) {
      shared_->WaitUntilRead();
      KeepShared();
    }
    return surface;
  }

  // Puts a rectangle of the surface on the screen now, as a draw on a
  // window's device context does. On X the surface is memory shared with the
  // server and the rectangle goes straight from it to the window. Elsewhere
  // the rows go into the window's backing store, which is flushed at once: a
  // repaint's events and painter set-up would cost about a quarter of a frame
  // more. A store that is not a plain 32-bit image at one pixel per logical
  // pixel gets the repaint.
  void ShowNow(const QRect& rect) {
    // A hidden window is painted whole, from the surface, when it is shown.
    if (!isVisible()) return;
    QWindow* window = windowHandle();
    const bool exposed = window != nullptr && window->isExposed();
    // Shared pixels are the screen's: a scaled window keeps the backing store.
    const bool unscaled = exposed && window->devicePixelRatio() == 1;
    if (unscaled && !shareTried_) TryToShare(*window);
    if (shared_ && unscaled) {
      KeepShared();
      shared_->Put(rect);
      // The backing store still holds what was there before.
      storeBehind_ = storeBehind_.united(rect);
      return;
    }
    // Until the window is on screen, the repaint only records what to paint.
    QBackingStore* store = backingStore();
    const bool onScreen =
        store != nullptr && exposed && QRect(QPoint(), store->size()).contains(rect);
    if (onScreen && CopyToStore(*store, rect)) {
      store->flush(shownRegion_, window);
    } else {
      repaint(rect);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An exposed window is shown from the backing store: what went to the
    // screen around it is painted into the store first.
    if (event->type() == QEvent::Expose && !storeBehind_.isEmpty()) {
      update(storeBehind_);
      storeBehind_ = QRect();
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // On a scaled screen the lamps stay crisp: nearest-neighbour sampling.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect dirty = event->rect();
    painter.drawImage(dirty, surface, dirty);
  }

  void closeEvent(QCloseEvent* event) override {
    // The window stays up until the message loop sees the terminate request.
    event->ignore();
    form_.Close();
  }

 private:
  void TryToShare(QWindow& window) {
    shareTried_ = true;
    shared_ = X11SharedSurface::Create(window, surface.size());
    if (!shared_) return;
    ShareSurface();
    window.installEventFilter(this);
  }

  // A write to the surface while a copy of it was held would have detached
  // it from the shared memory: join them again.
  void KeepShared() {
    if (surface.constBits() == shared_->Bits()) return;
    shared_->WaitUntilRead();
    ShareSurface();
  }

  void ShareSurface() {
    const QImage old = surface;
    surface = QImage(shared_->Bits(), shared_->Size().width(), shared_->Size().height(),
                     shared_->BytesPerLine(), QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y) {
      std::memcpy(surface.scanLine(y), old.constScanLine(y),
                  4 * static_cast<std::size_t>(old.width()));
    }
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
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memcpy(bits + y * pitch + 4 * rect.left(), surface.constScanLine(y) + 4 * rect.left(),
                    rowBytes);
      }
    }
    store.endPaint();
    return plain;
  }

  TForm& form_;
  QRegion shownRegion_;
  std::unique_ptr<X11SharedSurface> shared_;
  bool shareTried_ = false;
  QRect storeBehind_;
};

struct TForm::Impl {
  explicit Impl(TForm& form) : widget(form) {}
  FormWidget widget;
  QFont textFont;
  TFont textFontFor;
  bool textFontValid = false;
};

struct TButton::Impl {
  QPushButton* widget = nullptr;  // owned by the form's widget
};

struct TApplication::Impl {
  int argc = 1;
  char name[8] = "tumbrix";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

// ---------------------------------------------------------------- application

TApplication::TApplication() : impl_(std::make_unique<Impl>()) { Application = this; }

TApplication::~TApplication() {
  DestroyForms();
  // Qt 6.4's Wayland platform can hang for good in its teardown: stopping its
  // event thread just after handing it a prepared read leaves that read open,
  // and its second event thread then waits on it for ever. The application
  // ends with the process there; the toolkit still holds it, so nothing leaks.
  if (impl_->app && QGuiApplication::platformName() == "wayland") {
    (void)impl_->app.release();
  }
  impl_->app.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (impl_->app) return;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool needsDisplay = platform.isEmpty() || platform.startsWith("xcb");
  if (needsDisplay && qgetenv("DISPLAY").isEmpty() && qgetenv("WAYLAND_DISPLAY").isEmpty()) {
    throw EDisplayUnavailable(
        "no display to open the window on (neither WAYLAND_DISPLAY nor DISPLAY is set). Run "
        "Tumbrix on a desktop session, or under a virtual X server: xvfb-run -a tumbrix");
  }
  // Whole-number scale factors keep every lamp the same size on screen.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  impl_->app = std::make_unique<QApplication>(impl_->argc, impl_->argv);
  qInstallMessageHandler(previous);
  QApplication::setApplicationName("Tumbrix");
  QApplication::setDesktopFileName("tumbrix");
  QIcon icon(":/tumbrix/tumbrix-32.png");
  icon.addFile(":/tumbrix/tumbrix.svg");
  QApplication::setWindowIcon(icon);
  QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Run() {
  if (!impl_->app) throw Exception("the application is not initialized");
  if (TForm* main = MainForm()) main->Show();
  while (!terminated_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::ProcessMessages() {
  if (!impl_->app) return;
  // Posted events (queued clicks, close requests) are among those processed.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes a message loop that is waiting for events.
  if (impl_->app) QCoreApplication::postEvent(impl_->app.get(), new QEvent(QEvent::User));
}

void TApplication::ShowException(const std::exception& e) {
  if (impl_->app) {
    QMessageBox::critical(nullptr, "Tumbrix", ToQString(e.what()));
  } else {
    std::fprintf(stderr, "tumbrix: %s\n", e.what());
  }
}

// ---------------------------------------------------------------- form

TForm::TForm(TApplication* owner, const TFormLayout& layout)
    : owner_(owner),
      layout_(layout),
      color_(layout.Color),
      canvas_(*this),
      impl_(std::make_unique<Impl>(*this)) {
  if (QCoreApplication::instance() == nullptr)
    throw Exception("the application is not initialized");
  FormWidget& w = impl_->widget;
  w.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  w.setWindowTitle(ToQString(layout.Caption));
  w.setObjectName(ToQString(layout.Name));
  w.setFixedSize(layout.ClientWidth, layout.ClientHeight);
  w.move(layout.Left, layout.Top);
  w.setAttribute(Qt::WA_OpaquePaintEvent);
  w.setFont(ToQFont(layout.Font));
  w.surface = QImage(layout.ClientWidth, layout.ClientHeight, QImage::Format_RGB32);
  w.surface.fill(ToQColor(color_));

  for (const TButtonLayout& b : layout.Buttons) buttons_.emplace_back(new TButton(*this, b));
  QWidget* previous = nullptr;
  for (std::size_t i : ButtonsInTabOrder()) {
    QWidget* current = buttons_[i]->impl().widget;
    if (previous) QWidget::setTabOrder(previous, current);
    previous = current;
  }
}

TForm::~TForm() { buttons_.clear(); }

void TForm::SetColor(TColor color) {
  color_ = color;
  impl_->widget.WritableSurface().fill(ToQColor(color));
  impl_->widget.update();
}

void TForm::Show() {
  impl_->widget.show();
  if (!buttons_.empty()) buttons_[ButtonsInTabOrder().front()]->SetFocus();
}

bool TForm::Visible() const { return impl_->widget.isVisible(); }

void TForm::Close() {
  if (owner_) owner_->Dispatch(this, OnClose);
  if (owner_ && owner_->MainForm() == this) {
    owner_->Terminate();
  } else {
    impl_->widget.hide();
  }
}

void TForm::PostCloseBox() { QCoreApplication::postEvent(&impl_->widget, new QCloseEvent); }

TBitmap TForm::ClientImage() {
  QImage image(layout_.ClientWidth, layout_.ClientHeight, QImage::Format_RGB32);
  impl_->widget.render(&image);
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

bool TForm::Resizable() const {
  const QWidget& w = impl_->widget;
  return w.minimumSize() != w.maximumSize();
}

bool TForm::HasMinimizeBox() const {
  return impl_->widget.windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

bool TForm::HasMaximizeBox() const {
  return impl_->widget.windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

// ---------------------------------------------------------------- canvas

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  FormWidget& widget = form_.impl().widget;
  const QRect target = QRect(x, y, bitmap.Width(), bitmap.Height()) & widget.surface.rect();
  if (!target.isEmpty()) {
    // Converts the rows straight into the surface: no intermediate image.
    QImage& surface = widget.WritableSurface();
    uchar* bits = surface.bits();
    const qsizetype pitch = surface.bytesPerLine();
    for (int sy = target.top(); sy <= target.bottom(); ++sy) {
      BgrToRgb32(bitmap.ScanLine(sy - y) + 3 * (target.left() - x),
                 reinterpret_cast<QRgb*>(bits + sy * pitch) + target.left(), target.width());
    }
    widget.ShowNow(target);
  }
  if (OnDraw) OnDraw(nullptr);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  TForm::Impl& impl = form_.impl();
  // No platform of the toolkit has a raster "Terminal": the framework's bitmap face stands in.
  if (const std::optional<BitmapFace> face = StandInFaceFor(Font)) {
    QImage& surface = impl.widget.WritableSurface();
    face->Draw({surface.bits(), surface.bytesPerLine(), surface.width(), surface.height(), 4}, x, y,
               text, Font.Color);
    impl.widget.update(QRect(x, y, face->TextWidth(text), face->TextHeight()));
    return;
  }
  if (!impl.textFontValid || impl.textFontFor.Name != Font.Name ||
      impl.textFontFor.Size != Font.Size) {
    impl.textFont = ToQFont(Font);
    // Canvas text is never smoothed, as on Windows.
    impl.textFont.setStyleStrategy(QFont::NoAntialias);
    impl.textFontFor = Font;
    impl.textFontValid = true;
  }
  const QString qtext = ToQString(text);
  const QFontMetrics metrics(impl.textFont);
  const QRect cell(x, y, metrics.horizontalAdvance(qtext), metrics.height());
  QPainter painter(&impl.widget.WritableSurface());
  // Transparent text: a label's cell is taller than the seven-row bands, and
  // an opaque cell would cut off the label above it.
  painter.setFont(impl.textFont);
  painter.setPen(ToQColor(Font.Color));
  painter.drawText(x, y + metrics.ascent(), qtext);
  painter.end();
  impl.widget.update(cell);
}

// ---------------------------------------------------------------- button

TButton::TButton(TForm& form, const TButtonLayout& layout)
    : form_(form), layout_(layout), impl_(std::make_unique<Impl>()) {
  auto* widget = new QPushButton(ToQString(layout.Caption), &form.impl().widget);
  widget->setObjectName(ToQString(layout.Name));
  widget->setGeometry(layout.Left, layout.Top, layout.Width, layout.Height);
  widget->setFocusPolicy(Qt::StrongFocus);
  // Enter as well as Space presses the focused button.
  widget->setAutoDefault(true);
  // Shrink the face until the caption fits its button.
  QFont font = form.impl().widget.font();
  while (font.pixelSize() > 8 &&
         QFontMetrics(font).horizontalAdvance(widget->text()) > layout.Width - kCaptionMargin) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  widget->setFont(font);
  QObject::connect(widget, &QPushButton::clicked, widget, [this] { Click(); });
  impl_->widget = widget;
}

TButton::~TButton() = default;

void TButton::PostClick() {
  QMetaObject::invokeMethod(impl_->widget, &QPushButton::click, Qt::QueuedConnection);
}

int TButton::CaptionTextWidth() const {
  return QFontMetrics(impl_->widget->font()).horizontalAdvance(impl_->widget->text());
}

bool TButton::Focused() const { return impl_->widget->window()->focusWidget() == impl_->widget; }

void TButton::SetFocus() { impl_->widget->setFocus(Qt::TabFocusReason); }

// ---------------------------------------------------------------- sleep

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace framework
