#include "app/entry.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/TumbrixUnit.h"

namespace {

constexpr char kUsage[] =
    "Usage: tumbrix [OPTION]...\n"
    "Rows of blue dashes fall and pile up in a window: Start plays a run, Step\n"
    "pauses it and then shows one frame per press, Show Pattern shows the row\n"
    "patterns, EXIT quits.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Qt's own options are taken as well, among them -platform NAME,\n"
    "-display DISPLAY and -geometry GEOMETRY.\n";

// What the command line asks for besides the window: an exit status, or
// nothing when the window is to be opened.
std::optional<int> AnswerCommandLine(const std::vector<std::string>& arguments) {
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
      continue;
    }
    // A long option may be cut short while it stays unambiguous, as in GNU's.
    const auto is = [&argument](std::string_view option) {
      return argument.size() > 2 && option.starts_with(argument);
    };
    if (options && (is("--help") || is("--version"))) {
      if (is("--help")) {
        std::fputs(kUsage, stdout);
      } else {
        std::printf("tumbrix %d.%d.%d\n", TUMBRIX_VERSION_MAJOR, TUMBRIX_VERSION_MINOR,
                    TUMBRIX_VERSION_PATCH);
      }
      if (std::fflush(stdout) == 0) return 0;
      std::perror("tumbrix: write error");
      return 1;
    }
    if (options && argument.size() > 1 && argument.front() == '-') {
      std::fprintf(stderr, "tumbrix: unrecognized option '%s'\n", argument.c_str());
    } else {
      std::fprintf(stderr, "tumbrix: extra operand '%s'\n", argument.c_str());
    }
    std::fputs("Try 'tumbrix --help' for more information.\n", stderr);
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int TumbrixMain(framework::TApplication& application) {
  if (const std::optional<int> status = AnswerCommandLine(application.Arguments())) return *status;
  application.Title = "Tumbrix";
  // The icon the program carries: app/tumbrix.rc, or the tumbrix target's resources.
  application.Icon = "tumbrix";
  try {
    application.Initialize();
    application.CreateForm(Form1);
    application.Run();
    application.DestroyForms();
    return 0;
  } catch (const framework::EDisplayUnavailable& e) {
    // Nowhere to show a message box: one line on the terminal.
    std::fprintf(stderr,
                 "tumbrix: %s. Run Tumbrix on a desktop session, or under a virtual X server: "
                 "xvfb-run -a tumbrix\n",
                 e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tumbrix: %s\n", e.what());
    application.HandleException(nullptr, e);
  }
  application.DestroyForms();
  return 1;
}
