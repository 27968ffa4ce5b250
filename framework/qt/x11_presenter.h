// The window's surface shared with the X server (x11_shared_surface.h): the
// surface itself becomes a view of the shared memory, and a rectangle reaches
// the window with one small request. Lost when the server stops reading what
// was put, or the window's pixels stop being the screen's (a scaled window):
// the surface is then memory of the program's own again.
#pragma once

#include <memory>

#include "framework/qt/qt_presenter.h"
#include "framework/qt/x11_shared_surface.h"

namespace framework::platform {

class X11Presenter final : public Presenter {
 public:
  // Null when the window cannot share (x11_shared_surface.h says when).
  static std::unique_ptr<X11Presenter> Create(PresenterTarget target);
  ~X11Presenter() override;
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  bool Lock() override;
  Put Show(const QRect& client, bool picture) override;

 private:
  X11Presenter(PresenterTarget target, std::unique_ptr<X11SharedSurface> shared);

  PresenterTarget t_;
  std::unique_ptr<X11SharedSurface> shared_;
};

}  // namespace framework::platform
