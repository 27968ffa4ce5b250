#include "framework/qt/display_loss.h"

#include <errno.h>
#include <xcb/xcb.h>
#ifdef FRAMEWORK_QT_PRIVATE
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>
#endif

#include <QGuiApplication>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// After Qt's headers: Xlib's macros (Status, Bool) break them.
#include <X11/Xlib.h>

namespace framework::platform {

namespace {

QtMessageHandler previous = nullptr;
// The toolkit reads the connection on more than one thread.
std::atomic<xcb_connection_t*> x11{nullptr};
#ifdef FRAMEWORK_QT_PRIVATE
std::atomic<wl_display*> wayland{nullptr};
// A compositor that refuses a request sends the error and hangs up. The
// hang-up can reach the socket before the error is read, and the library
// then keeps only the hang-up as the connection's error, though it still
// reports the refusal as it reads it. Seen here, the refusal is what ended
// the connection, and the toolkit's word stands.
std::atomic<bool> refused{false};

void WaylandLog(const char* format, va_list args) {
  // The library's report of a refused request, "interface@id: error N: ...".
  if (std::strstr(format, ": error %d: ") != nullptr) refused = true;
  std::vfprintf(stderr, format, args);
}
#endif
std::once_flag said;

// Which display went away, if one did. A connection closed for another
// reason (a protocol error, say) keeps the toolkit's own word, which names it.
const char* LostDisplay() {
  if (xcb_connection_t* c = x11.load();
      c != nullptr && xcb_connection_has_error(c) == XCB_CONN_ERROR)
    return "the X server";
#ifdef FRAMEWORK_QT_PRIVATE
  if (wl_display* d = wayland.load(); d != nullptr) {
    const int error = wl_display_get_error(d);
    if ((error == EPIPE || error == ECONNRESET) && !refused) return "the Wayland compositor";
  }
#endif
  return nullptr;
}

void Say(const char* lost) {
  // Said once, whichever thread gets here first; the toolkit's own words on
  // the matter, and everything after them, would only repeat it. The others
  // wait until the line is out: each goes on to end the process.
  std::call_once(said, [lost] {
    std::fprintf(stderr, "%s: %s went away, and the window with it.\n",
                 program_invocation_short_name, lost);
    std::fflush(stderr);
  });
}

// Xlib, which the toolkit keeps beside its XCB connection, can be first to
// find the connection gone: its default handler prints three lines of its
// own and exits. Ours says the one line; Xlib exits as it would.
int XlibConnectionLost(Display*) {
  Say("the X server");
  return 0;
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* lost = type == QtDebugMsg || type == QtInfoMsg ? nullptr : LostDisplay();
  if (lost == nullptr) {
    if (previous != nullptr) previous(type, context, message);
    return;
  }
  Say(lost);
  // A fatal message would abort, with a core file, over what is only the
  // display's end: the process ends as the toolkit ends it on a lost
  // connection, with nothing of ours half-done, as nothing of ours runs on.
  if (type == QtFatalMsg) std::_Exit(1);
}

}  // namespace

void SayWhenDisplayIsLost() {
  if (auto* app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    x11 = app->connection();
    XSetIOErrorHandler(XlibConnectionLost);
  }
#ifdef FRAMEWORK_QT_PRIVATE
  // Qt 6.4 hands out its Wayland connection only through its private interface.
  if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
    wayland = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    // Qt 6.4.2 leaves the library's log to its default, stderr, as this does.
    wl_log_set_handler_client(WaylandLog);
  }
#endif
  previous = qInstallMessageHandler(Filter);
}

void StopWatchingDisplay() {
  qInstallMessageHandler(previous);
  if (x11.load() != nullptr) XSetIOErrorHandler(nullptr);
  x11 = nullptr;
#ifdef FRAMEWORK_QT_PRIVATE
  wayland = nullptr;
  refused = false;
#endif
}

}  // namespace framework::platform
