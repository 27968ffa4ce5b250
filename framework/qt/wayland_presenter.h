// On Wayland the picture goes through a surface of its own, placed over the
// window's (wayland_subsurface.h); every other rectangle goes through the
// backing store. The subsurface is made again when the window comes back on
// screen or the picture moves; this way is lost when the compositor cannot
// give one, or stops giving its buffers back.
#pragma once

#include <memory>

#include "framework/qt/qt_presenter.h"
#include "framework/qt/wayland_subsurface.h"

namespace framework::platform {

class WaylandPresenter final : public Presenter {
 public:
  explicit WaylandPresenter(PresenterTarget target) : t_(target) {}
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  Put Show(const QRect& client, bool picture) override;
  // The window's surface goes, and the picture's with it.
  void Hidden() override { picture_.reset(); }

 private:
  // Puts the picture's area, making its surface first where need be; false
  // when the window is not on screen to take one.
  Put ShowPicture(const QRect& client);
  // The backing store beneath the picture's surface was not kept up: it is
  // painted again from the window's surface.
  void DropPicture();

  PresenterTarget t_;
  std::unique_ptr<WaylandSubsurface> picture_;
};

}  // namespace framework::platform
