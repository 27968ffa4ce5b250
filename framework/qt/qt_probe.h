// What the Qt backend's own tests ask of a form's window beyond what every
// backend's probe answers (window_probe.h).
#pragma once

#include "framework/forms.h"

#ifdef FRAMEWORK_QT_PRIVATE
#include "framework/qt/wayland_subsurface.h"

namespace framework {

// True when nothing put into `s` is waiting: the latest put committed, and
// drawn by the compositor (or nothing put yet).
bool Drawn(const WaylandSubsurface& s);

}  // namespace framework

namespace framework::platform {

// The picture's own Wayland surface, while the window has one.
const WaylandSubsurface* PictureSurfaceOf(TForm& form);

}  // namespace framework::platform
#endif
