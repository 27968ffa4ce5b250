#include "framework/qt/qt_platform_choice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace framework {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The platforms the toolkit will try, in its order: QT_QPA_PLATFORM's list,
// else the session's kind, else the compositor when only it is named, else X.
std::vector<std::string> ToolkitPlatforms() {
  std::string names = Env("QT_QPA_PLATFORM");
  if (names.empty()) {
    names = "xcb";
    const std::string desktops = Env("XDG_CURRENT_DESKTOP") + ":" + Env("XDG_SESSION_DESKTOP");
    const bool gnome = QByteArray::fromStdString(desktops).toLower().contains("gnome");
    if (Env("XDG_SESSION_TYPE") == "wayland" && !gnome) names = "wayland";
    if (Env("DISPLAY").empty() && !Env("WAYLAND_DISPLAY").empty()) names = "wayland";
  }
  std::vector<std::string> platforms;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t end = std::min(names.find(';', start), names.size());
    const std::string entry = names.substr(start, end - start);
    platforms.push_back(entry.substr(0, entry.find(':')));  // without its options
    start = end + 1;
  }
  return platforms;
}

// "" when the X server DISPLAY names answers, else what is wrong.
std::string XDisplayMissing() {
  const std::string display = Env("DISPLAY");
  if (display.empty()) return "DISPLAY is not set";
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return answers ? "" : "DISPLAY=" + display + " does not answer";
}

// "" when the Wayland compositor WAYLAND_DISPLAY names answers, else what is wrong.
std::string WaylandDisplayMissing() {
  const std::string display = Env("WAYLAND_DISPLAY");
  std::string path = display.empty() ? "wayland-0" : display;
  if (path.front() != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    path = runtime.empty() ? "" : runtime + "/" + path;
  }
  bool answers = false;
  sockaddr_un address{};
  if (!path.empty() && path.size() < sizeof address.sun_path) {
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    answers = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0) close(s);
  }
  if (answers) return "";
  return display.empty() ? "WAYLAND_DISPLAY is not set"
                         : "WAYLAND_DISPLAY=" + display + " does not answer";
}

}  // namespace

// Platforms without a screen need nothing.
std::string ToolkitDisplayMissing() {
  std::string missing;
  const auto add = [&missing](const std::string& why) {
    if (missing.find(why) == std::string::npos) missing += (missing.empty() ? "" : ", and ") + why;
  };
  bool wayland = false;
  for (const std::string& platform : ToolkitPlatforms()) {
    std::string why;
    if (platform == "xcb") {
      why = XDisplayMissing();
    } else if (platform.rfind("wayland", 0) == 0) {
      why = WaylandDisplayMissing();
      wayland = true;
    }
    if (why.empty()) return "";
    add(why);
  }
  // Left to choose, the toolkit takes the compositor on a Wayland desktop:
  // the user may have meant that one.
  if (!wayland && Env("QT_QPA_PLATFORM").empty()) {
    if (const std::string why = WaylandDisplayMissing(); !why.empty()) add(why);
  }
  return "no display to open the window on: " + missing;
}

}  // namespace framework
