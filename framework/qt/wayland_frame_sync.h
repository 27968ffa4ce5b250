// Qt 6.4.2's Wayland client (Debian 12's) can destroy a window's frame
// callback twice, and abort in wl_proxy_unref or crash, when the window's
// surface goes (the window hidden or destroyed) just as the compositor's
// answer to that callback is being handled on the toolkit's own event thread.
// Qt 6.4.3 and 6.5.0 guard it (qtwayland's "Fix frame sync related to
// unprotected multithread access"); before those, the window's surface is let
// go only once no frame callback is outstanding. From 6.4.3 on this is gone.
#pragma once

#include <QWidget>
#include <QtGlobal>
#include <chrono>

namespace framework {

// Returns once the frame callback of `window`'s last commit has been handled,
// or at once when none is outstanding; after `limit` at the latest, for a
// compositor that has stopped drawing. The answer comes within a frame or two
// on a quiet machine; on one busy with other work it has taken 150 ms, and a
// window that went before it came would crash. Only the toolkit's window-system
// bookkeeping for this window runs meanwhile: nothing is painted or committed,
// so none is asked for again before the caller hides or destroys the window.
// Does nothing off Wayland or for a window that is not shown.
// It needs the toolkit's private interface (the Wayland display, the window's
// platform object): a build without it has no such wait.
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 3) && defined(FRAMEWORK_QT_PRIVATE)
void SettleFrameCallback(QWidget& window,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
#else
inline void SettleFrameCallback(QWidget&, std::chrono::milliseconds = {}) {}
#endif

}  // namespace framework
