/*
 * Puts the client area's picture on screen through the window's backing store, and picks the
 * presenter for the running platform. Show has CopyToStore write the surface's rows straight into
 * the store's image, then flushes the same region to the window. When the window is not ready or
 * the image cannot take the rows, the client widget is repainted instead.
 */
#include "framework/qt/qt_presenter.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstring>

#include "framework/qt/x11_presenter.h"
#ifdef FRAMEWORK_QT_PRIVATE
#include "framework/qt/wayland_presenter.h"
#endif

namespace framework::platform {

Presenter::Put BackingStorePresenter::Show(const QRect& client, bool) {
  QWindow* window = t_.window.windowHandle();
  const QRect rect = client.translated(t_.client.pos());  // in the window
  QBackingStore* store = t_.window.backingStore();
  // Until the window is on screen, the repaint only records what to paint.
  const bool onScreen = store != nullptr && window != nullptr && window->isExposed() &&
                        QRect(QPoint(), store->size()).contains(rect);
  // The readiness test comes first, as CopyToStore dereferences the store unchecked.
  if (onScreen && CopyToStore(rect)) {
    store->flush(shownRegion_, window);
  } else {
    t_.client.repaint(client);
  }
  return Put::kShown;
}

bool BackingStorePresenter::CopyToStore(const QRect& rect) {
  QBackingStore& store = *t_.window.backingStore();
  // Kept between calls and rebuilt only when the rectangle changes; Show flushes this same region.
  if (shownRegion_.boundingRect() != rect) shownRegion_ = QRegion(rect);
  store.beginPaint(shownRegion_);
  auto* image = dynamic_cast<QImage*>(store.paintDevice());
  // A raw row copy needs four bytes a pixel and no scaling; otherwise false sends Show to repaint.
  const bool plain = image != nullptr && image->devicePixelRatio() == 1 &&
                     image->rect().contains(rect) &&
                     (image->format() == QImage::Format_RGB32 ||
                      image->format() == QImage::Format_ARGB32_Premultiplied);
  if (plain) {
    uchar* bits = image->bits();
    const qsizetype pitch = image->bytesPerLine();
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(rect.width());
    const QPoint origin = t_.client.pos();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      // Store rows count from the window, surface rows from the client: with the client at y 20,
      // store row 25 takes surface row 5.
      std::memcpy(bits + y * pitch + 4 * rect.left(),
                  t_.surface.constScanLine(y - origin.y()) + 4 * (rect.left() - origin.x()),
                  rowBytes);
    }
  }
  // Ends the paint even when nothing was copied, before Show's repaint.
  store.endPaint();
  return plain;
}

std::unique_ptr<Presenter> BestPresenter(PresenterTarget target) {
  if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
#ifdef FRAMEWORK_QT_PRIVATE
    return std::make_unique<WaylandPresenter>(target);
#else
    // The surface a picture's own would be placed on is the toolkit's private
    // business in a build without its private interface: the store it is.
    return nullptr;
#endif
  }
  return X11Presenter::Create(target);
}

}  // namespace framework::platform
