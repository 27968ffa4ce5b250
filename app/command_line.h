// The program's own command line, read as GNU programs read theirs. The
// toolkit's options have been taken out of it before it gets here.
#pragma once

#include <string>
#include <vector>

namespace tumbrix {

// What the command line asks for besides the window.
struct CommandLineAnswer {
  enum class Action {
    Run,      // open the window
    Help,     // write `text` on stdout and exit with `status`
    Version,  // the same
    Refuse,   // write `text` on stderr and exit with `status`
  };
  Action action = Action::Run;
  std::string text;
  int status = 0;

  bool operator==(const CommandLineAnswer&) const = default;
};

// --help and --version, each cut as short as it stays unambiguous ("--vers"),
// are answered with status 0, whatever follows them; anything else before
// them that the program does not know is refused with status 2, and "--"
// ends the options, after which every word is an operand the program refuses.
CommandLineAnswer AnswerCommandLine(const std::vector<std::string>& arguments);

}  // namespace tumbrix
