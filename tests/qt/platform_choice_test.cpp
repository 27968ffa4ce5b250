// The platforms the program tries for a display, in order, for each way a
// user's session and command line can name them. No display is connected to.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/qt/qt_platform_choice.h"

namespace {

// A build through Qt's public interface alone, on a Qt whose Wayland platform
// can crash as a window goes, prefers X where the user named nothing.
#if !defined(FRAMEWORK_QT_PRIVATE) && QT_VERSION < QT_VERSION_CHECK(6, 4, 3)
constexpr bool kPrefersX = true;
#else
constexpr bool kPrefersX = false;
#endif

struct Case {
  const char* what;
  // "NAME=VALUE" each; every variable the choice reads and a case leaves out is unset.
  std::vector<std::string> environment;
  std::vector<std::string> arguments;
  std::string toolkits;   // the toolkit's own order, ";" between platforms
  std::string preferred;  // where X is preferred
};

const Case kCases[] = {
    {"nothing set", {}, {}, "xcb", "xcb"},
    {"an X session with a compositor beside it",
     {"DISPLAY=:5", "WAYLAND_DISPLAY=wayland-1"},
     {},
     "xcb",
     "xcb"},
    {"a Wayland desktop with XWayland",
     {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE", "DISPLAY=:5",
      "WAYLAND_DISPLAY=wayland-1"},
     {},
     "wayland",
     "xcb;wayland"},
    {"a Wayland desktop with an X display on the command line",
     {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-1"},
     {"-display", ":5"},
     "wayland",
     "xcb;wayland"},
    {"a Wayland desktop without X",
     {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-1"},
     {},
     "wayland",
     "wayland"},
    {"a compositor alone", {"WAYLAND_DISPLAY=wayland-1"}, {}, "wayland", "wayland"},
    {"GNOME on Wayland, where the toolkit takes X itself",
     {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=ubuntu:GNOME", "DISPLAY=:5",
      "WAYLAND_DISPLAY=wayland-1"},
     {},
     "xcb",
     "xcb"},
    {"QT_QPA_PLATFORM=wayland",
     {"QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=wayland", "DISPLAY=:5",
      "WAYLAND_DISPLAY=wayland-1"},
     {},
     "wayland",
     "wayland"},
    {"-platform wayland",
     {"XDG_SESSION_TYPE=wayland", "DISPLAY=:5", "WAYLAND_DISPLAY=wayland-1"},
     {"-platform", "wayland"},
     "wayland",
     "wayland"},
    {"a list of platforms with their options",
     {"QT_QPA_PLATFORM=wayland:nodecorations;xcb", "DISPLAY=:5"},
     {},
     "wayland;xcb",
     "wayland;xcb"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class PlatformsToTryTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlatformsToTryTest, AreTheToolkitsOrderUnlessXIsPreferred) {
  const Case& c = GetParam();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                           "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"}) {
    unsetenv(name);
  }
  for (const std::string& variable : c.environment) {
    const std::size_t equals = variable.find('=');
    setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  std::vector<std::string> words = {"tumbrix"};
  words.insert(words.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string tried;
  for (const std::string& platform :
       framework::PlatformsToTry(static_cast<int>(words.size()), argv.data())) {
    tried += (tried.empty() ? "" : ";") + platform;
  }
  EXPECT_EQ(tried, kPrefersX ? c.preferred : c.toolkits) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sessions, PlatformsToTryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // "-platform wayland" is PlatformWayland.
                           std::string name;
                           bool start = true;
                           for (const char c : std::string_view(info.param.what)) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               start = true;
                             } else {
                               name += start ? static_cast<char>(std::toupper(c)) : c;
                               start = false;
                             }
                           }
                           return name;
                         });

}  // namespace
