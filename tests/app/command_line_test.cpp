// The program's command line as GNU programs have theirs: what each command
// line asks for, and the exact words and status it is answered with.
// tests/e2e/command_line.sh runs the same answers through the real program.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tumbrix {
namespace {

using Action = CommandLineAnswer::Action;

const std::string kVersion = std::string("tumbrix ") + TUMBRIX_VERSION + "\n";

std::string Refusal(const std::string& what) {
  return "tumbrix: " + what + "\nTry 'tumbrix --help' for more information.\n";
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string line = "tumbrix";
  for (const std::string& argument : arguments) line += " '" + argument + "'";
  return line;
}

struct Case {
  std::vector<std::string> arguments;
  Action action;
  // For help, only that it is the help; every other text whole.
  std::string text;
  int status;
};

const Case kCases[] = {
    {{}, Action::Run, "", 0},
    {{"--"}, Action::Run, "", 0},
    {{"--help"}, Action::Help, "", 0},
    {{"--version"}, Action::Version, kVersion, 0},
    // Cut short while no other option begins so.
    {{"--h"}, Action::Help, "", 0},
    {{"--hel"}, Action::Help, "", 0},
    {{"--v"}, Action::Version, kVersion, 0},
    {{"--vers"}, Action::Version, kVersion, 0},
    // The first answer is given; what follows is not read.
    {{"--help", "--bogus"}, Action::Help, "", 0},
    {{"--ver", "bogus"}, Action::Version, kVersion, 0},
    {{"--help", "--version"}, Action::Help, "", 0},
    {{"--bogus", "--help"}, Action::Refuse, Refusal("unrecognized option '--bogus'"), 2},
    // Not an option of the program's, however close.
    {{"-bogus"}, Action::Refuse, Refusal("unrecognized option '-bogus'"), 2},
    {{"-h"}, Action::Refuse, Refusal("unrecognized option '-h'"), 2},
    {{"--help=yes"}, Action::Refuse, Refusal("unrecognized option '--help=yes'"), 2},
    {{"--helpx"}, Action::Refuse, Refusal("unrecognized option '--helpx'"), 2},
    {{"--version="}, Action::Refuse, Refusal("unrecognized option '--version='"), 2},
    // Words that are no option.
    {{"bogus"}, Action::Refuse, Refusal("extra operand 'bogus'"), 2},
    {{"-"}, Action::Refuse, Refusal("extra operand '-'"), 2},
    {{""}, Action::Refuse, Refusal("extra operand ''"), 2},
    {{"--hel", "x"}, Action::Help, "", 0},
    // After "--" every word is an operand, options and "--" too.
    {{"--", "--help"}, Action::Refuse, Refusal("extra operand '--help'"), 2},
    {{"--", "--"}, Action::Refuse, Refusal("extra operand '--'"), 2},
    {{"--", "-"}, Action::Refuse, Refusal("extra operand '-'"), 2},
};

TEST(CommandLineTest, EachCommandLineIsAnsweredAsGnuProgramsAnswer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLineAnswer answer = AnswerCommandLine(c.arguments);
    EXPECT_EQ(answer.action, c.action);
    EXPECT_EQ(answer.status, c.status);
    if (c.action == Action::Help) {
      EXPECT_TRUE(answer.text.starts_with("Usage: tumbrix [OPTION]...\n")) << answer.text;
    } else {
      EXPECT_EQ(answer.text, c.text);
    }
  }
}

// The help names what the program takes: its own two options and the
// toolkit's, each line ending as a terminal shows it.
TEST(CommandLineTest, TheHelpNamesEveryOptionTheProgramTakes) {
  const std::string help = AnswerCommandLine({"--help"}).text;
  for (const char* line : {"\n      --help     display this help and exit\n",
                           "\n      --version  output version information and exit\n",
                           "-platform NAME", "-display DISPLAY", "-geometry GEOMETRY"}) {
    EXPECT_NE(help.find(line), std::string::npos) << "the help lacks \"" << line << "\":\n" << help;
  }
  EXPECT_TRUE(help.ends_with(".\n")) << help;
}

}  // namespace
}  // namespace tumbrix
