#include "framework/qt/wayland_presenter.h"

#include <QWidget>
#include <QWindow>

namespace framework::platform {

Presenter::Put WaylandPresenter::Show(const QRect& client, bool picture) {
  if (picture) return ShowPicture(client);
  // Text over the picture is beneath its surface: the surface takes it too.
  const QRect rect = client.translated(t_.client.pos());  // in the window
  if (picture_ && picture_->Area().intersects(rect) &&
      ShowPicture(picture_->Area().translated(-t_.client.pos())) == Put::kLost)
    return Put::kLost;
  return Put::kLeftToTheStore;
}

Presenter::Put WaylandPresenter::ShowPicture(const QRect& client) {
  QWindow* window = t_.window.windowHandle();
  const QRect area = client.translated(t_.client.pos());  // in the window
  if (picture_ && (picture_->Lost() || picture_->Area() != area || window == nullptr ||
                   window->devicePixelRatio() != picture_->Scale()))
    DropPicture();
  if (!picture_) {
    // Made again once the window is back on screen.
    if (window == nullptr || !window->isExposed()) return Put::kLeftToTheStore;
    picture_ = WaylandSubsurface::Create(t_.window, area);
    if (!picture_) return Put::kLost;
    // One of the window's objects, named, as the toolkit's parts of a window
    // are: tools that look into a running program find it there. It goes
    // before the window all the same, with this presenter.
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setParent(&t_.window);
    // The subsurface takes its place with the window's next commit, which
    // the toolkit makes for this repaint; until then the store shows it.
    t_.client.update(client);
  }
  if (picture_->Put(t_.surface.constScanLine(client.top()) + 4 * client.left(),
                    t_.surface.bytesPerLine()))
    return Put::kShown;
  DropPicture();
  return Put::kLost;
}

void WaylandPresenter::DropPicture() {
  const QRect area = picture_->Area().translated(-t_.client.pos());
  picture_.reset();
  t_.client.update(area);
}

}  // namespace framework::platform
