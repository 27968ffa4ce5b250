/*
 * Turns the program's arguments into one answer: open the window, print a text, or refuse. The
 * first word other than a leading "--" settles it, so the loop never looks past that word, and an
 * empty list falls through to the default answer, Run with status 0.
 */
#include "app/command_line.h"

#include <string_view>

namespace tumbrix {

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

std::string VersionLine() {
  return "tumbrix " + std::to_string(TUMBRIX_VERSION_MAJOR) + "." +
         std::to_string(TUMBRIX_VERSION_MINOR) + "." + std::to_string(TUMBRIX_VERSION_PATCH) + "\n";
}

CommandLineAnswer Refuse(std::string_view problem, const std::string& argument) {
  return {CommandLineAnswer::Action::Refuse,
          "tumbrix: " + std::string(problem) + " '" + argument +
              "'\nTry 'tumbrix --help' for more information.\n",
          2};
}

}  // namespace

CommandLineAnswer AnswerCommandLine(const std::vector<std::string>& arguments) {
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
      continue;
    }
    // A long option may be cut short while it stays unambiguous, as in GNU's.
    const auto is = [&argument](std::string_view option) {
      // Bare "-" and "--" are prefixes of both options, so they are too short to count; from three
      // characters on, "--h" fits only --help and "--v" only --version.
      return argument.size() > 2 && option.starts_with(argument);
    };
    if (options && is("--help")) return {CommandLineAnswer::Action::Help, kUsage, 0};
    if (options && is("--version")) return {CommandLineAnswer::Action::Version, VersionLine(), 0};
    // A lone "-" or an empty word is taken as an operand, and so is a second "--".
    if (options && argument.size() > 1 && argument.front() == '-') {
      return Refuse("unrecognized option", argument);
    }
    return Refuse("extra operand", argument);
  }
  return {};
}

}  // namespace tumbrix
