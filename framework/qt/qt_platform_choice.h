// Whether the toolkit will find a display, asked before it is started. Left
// to find none, the toolkit aborts the process from inside its own start-up,
// with a message about its plugins that tells a user nothing; asked first,
// the program can say which display is missing and end cleanly. So the
// platforms are listed here in the order the toolkit would try them, and each
// one's display is tried with a bare connection of our own: none of the
// toolkit's platforms is started for it. The toolkit's own options are
// listed here too, for the same reason: the command line can be read, and a
// platform or display it names honoured, before the toolkit is started.
// Where the toolkit's own choice would crash it later, the program chooses
// here instead, and names its choice to the toolkit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct ToolkitDisplay {
  // The platform the program names to the toolkit in place of the toolkit's
  // own choice; "" leaves the choice to the user or the toolkit.
  std::string platform;
  // "" when one of the platforms to try has a display that answers, else
  // what each of them is missing, as one sentence for the user.
  std::string missing;
};

// The command line is the one the toolkit will be given: its -platform and
// -display come before the environment, as they do for the toolkit.
ToolkitDisplay FindToolkitDisplay(int argc, char** argv);

// The platforms tried for a display, in order, without their options: the
// toolkit's own order, unless the program prefers another.
std::vector<std::string> PlatformsToTry(int argc, char** argv);

// How many words of a command line, from `word` on, the toolkit takes as one
// of its own options: 0, 1, or 2 with the option's value.
int ToolkitOptionWords(std::string_view word);

}  // namespace framework
