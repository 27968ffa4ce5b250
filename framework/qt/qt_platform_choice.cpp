#include "framework/qt/qt_platform_choice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace framework {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The options the toolkit takes out of a command line: its own, its
// widgets', and its X platform's, which the others leave in place and ignore.
// Most take the next word as their value; some are a word alone.
constexpr std::string_view kToolkitOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "icon",   "name",
    "visual"};
constexpr std::string_view kToolkitFlags[] = {"reverse", "testability", "widgetcount", "nograb",
                                              "dograb"};
// Those that carry their value in the same word, "-style=fusion".
constexpr std::string_view kToolkitValuePrefixes[] = {"style=", "stylesheet=", "qmljsdebugger="};

// What the command line sets among the toolkit's own options, the last one
// given winning, as in the toolkit.
std::string OptionValue(int argc, char** argv, std::string_view name) {
  std::string value;
  for (int i = 1; i < argc;) {
    const int words = ToolkitOptionWords(argv[i]);
    if (words == 2 && i + 1 < argc) {
      const std::string_view word = argv[i];
      if (word.substr(word.starts_with("--") ? 2 : 1) == name) value = argv[i + 1];
    }
    i += std::max(words, 1);
  }
  return value;
}

// Whether the user named the platforms: on the command line, or in the
// environment.
bool PlatformChosen(int argc, char** argv) {
  return !OptionValue(argc, argv, "platform").empty() || !Env("QT_QPA_PLATFORM").empty();
}

// The X display the toolkit's X platform would open: -display's, else DISPLAY.
std::string XDisplayName(int argc, char** argv) {
  const std::string option = OptionValue(argc, argv, "display");
  return option.empty() ? Env("DISPLAY") : option;
}

// The platforms the toolkit will try, in its order: -platform's list, else
// QT_QPA_PLATFORM's, else the session's kind, else the compositor when only
// it is named, else X.
std::vector<std::string> ToolkitPlatforms(int argc, char** argv) {
  std::string names = OptionValue(argc, argv, "platform");
  if (names.empty()) names = Env("QT_QPA_PLATFORM");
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

// "" when the X server that -display, else DISPLAY, names answers, else what
// is wrong.
std::string XDisplayMissing(int argc, char** argv) {
  const std::string option = OptionValue(argc, argv, "display");
  const std::string display = XDisplayName(argc, argv);
  const std::string named = option.empty() ? "DISPLAY=" + display : "-display " + display;
  if (display.empty()) return "DISPLAY is not set";
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return answers ? "" : named + " does not answer";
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

std::vector<std::string> PlatformsToTry(int argc, char** argv) {
  std::vector<std::string> platforms = ToolkitPlatforms(argc, argv);
  // Qt 6.4.2 (Debian 12's) can free a window's frame callback twice, and
  // crash, when the window goes just as the compositor answers its last frame;
  // 6.4.3 and 6.5.0 fix it (qtwayland's "Fix frame sync related to
  // unprotected multithread access"). A build with the toolkit's private
  // interface waits for that answer before a window goes (wayland_frame_sync.h);
  // one without it cannot, so where the user named no platform and an X
  // display is there beside the compositor (XWayland, say), it starts on X,
  // and on the compositor only when X does not answer. Gone from Qt 6.4.3 on.
#if !defined(FRAMEWORK_QT_PRIVATE) && QT_VERSION < QT_VERSION_CHECK(6, 4, 3)
  if (platforms == std::vector<std::string>{"wayland"} && !PlatformChosen(argc, argv) &&
      !XDisplayName(argc, argv).empty()) {
    platforms = {"xcb", "wayland"};
  }
#endif
  return platforms;
}

int ToolkitOptionWords(std::string_view word) {
  // The toolkit reads "--name" as "-name".
  if (word.starts_with("--")) word.remove_prefix(1);
  if (!word.starts_with('-')) return 0;
  word.remove_prefix(1);
  const auto in = [word](const auto& names) {
    return std::find(std::begin(names), std::end(names), word) != std::end(names);
  };
  if (in(kToolkitOptionsWithValue)) return 2;
  if (in(kToolkitFlags)) return 1;
  for (std::string_view prefix : kToolkitValuePrefixes) {
    if (word.starts_with(prefix)) return 1;
  }
  return 0;
}

// Platforms without a screen need nothing.
ToolkitDisplay FindToolkitDisplay(int argc, char** argv) {
  std::string missing;
  const auto add = [&missing](const std::string& why) {
    if (missing.find(why) == std::string::npos) missing += (missing.empty() ? "" : ", and ") + why;
  };
  const std::vector<std::string> platforms = PlatformsToTry(argc, argv);
  // An order that is not the toolkit's own is the program's: the toolkit is
  // told which platform answered.
  const bool ours = platforms != ToolkitPlatforms(argc, argv);
  bool wayland = false;
  for (const std::string& platform : platforms) {
    std::string why;
    if (platform == "xcb") {
      why = XDisplayMissing(argc, argv);
    } else if (platform.rfind("wayland", 0) == 0) {
      why = WaylandDisplayMissing();
      wayland = true;
    }
    if (why.empty()) return {ours ? platform : "", ""};
    add(why);
  }
  // Left to choose, the toolkit takes the compositor on a Wayland desktop:
  // the user may have meant that one, unless they named an X display.
  const bool chosen = PlatformChosen(argc, argv) || !OptionValue(argc, argv, "display").empty();
  if (!wayland && !chosen) {
    if (const std::string why = WaylandDisplayMissing(); !why.empty()) add(why);
  }
  return {"", "no display to open the window on: " + missing};
}

}  // namespace framework
