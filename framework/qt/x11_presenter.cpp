#include "framework/qt/x11_presenter.h"

#include <QWidget>
#include <QWindow>
#include <cstring>

namespace framework::platform {

namespace {

void CopyRows(const QImage& from, QImage& to) {
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(from.width());
  for (int y = 0; y < from.height(); ++y)
    std::memcpy(to.scanLine(y), from.constScanLine(y), rowBytes);
}

// Shared pixels are the screen's: a scaled window keeps the backing store.
bool Unscaled(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr && handle->devicePixelRatio() == 1;
}

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::Create(PresenterTarget target) {
  if (!Unscaled(target.window)) return nullptr;
  std::unique_ptr<X11SharedSurface> shared = X11SharedSurface::Create(target.client);
  if (!shared) return nullptr;
  return std::unique_ptr<X11Presenter>(new X11Presenter(target, std::move(shared)));
}

X11Presenter::X11Presenter(PresenterTarget target, std::unique_ptr<X11SharedSurface> shared)
    : t_(target), shared_(std::move(shared)) {
  QImage view(shared_->Bits(), t_.surface.width(), t_.surface.height(), shared_->BytesPerLine(),
              QImage::Format_RGB32);
  CopyRows(t_.surface, view);
  t_.surface = std::move(view);
}

// The surface becomes memory of the window's own again, and every repaint
// comes from the backing store.
X11Presenter::~X11Presenter() {
  QImage own(t_.surface.size(), QImage::Format_RGB32);
  CopyRows(t_.surface, own);
  t_.surface = std::move(own);
  shared_.reset();
  t_.client.update();
}

// The server may still be reading the last rectangle put.
bool X11Presenter::Lock() { return shared_->WaitUntilRead(); }

Presenter::Put X11Presenter::Show(const QRect& client, bool) {
  if (!Unscaled(t_.window)) return Put::kLost;
  shared_->Put(client);
  return Put::kShown;
}

}  // namespace framework::platform
