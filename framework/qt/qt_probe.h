// What the Qt backend's own tests ask of a form's window beyond what every
// backend's probe answers (window_probe.h).
#pragma once

#include "framework/forms.h"
#include "framework/qt/wayland_subsurface.h"

namespace framework::platform {

// The picture's own Wayland surface, while the window has one.
const WaylandSubsurface* PictureSurfaceOf(TForm& form);

}  // namespace framework::platform
