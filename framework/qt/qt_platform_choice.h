// Whether the toolkit will find a display, asked before it is started. Left
// to find none, the toolkit aborts the process from inside its own start-up,
// with a message about its plugins that tells a user nothing; asked first,
// the program can say which display is missing and end cleanly. So the
// platforms are listed here in the order the toolkit would try them, and each
// one's display is tried with a bare connection of our own: none of the
// toolkit's platforms is started for it.
#pragma once

#include <string>

namespace framework {

// "" when one of the platforms the toolkit will try has a display that
// answers, else what each of them is missing, as one sentence for the user.
std::string ToolkitDisplayMissing();

}  // namespace framework
