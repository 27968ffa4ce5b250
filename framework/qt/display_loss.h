// The display going away under a running program: the X server ending, or
// the Wayland compositor. The toolkit notices on whichever thread reads the
// connection, says so in a warning of its own, and ends the process there
// (Qt 6.4: exit(1) on X, _exit(1) on Wayland), from inside its event handling.
// Nothing of ours may be torn down under that handling, so the framework
// owns nothing that exit's handlers destroy (qt_platform.cpp keeps the
// application object for the program's own scope to end). What is left to do
// here is the line the user reads: the toolkit's warning, and whatever it
// says after, is replaced by one line in the program's own voice. The X
// server's end is told from the toolkit's public X11 interface; the Wayland
// compositor's needs the connection, which Qt 6.4 gives only through its
// private interface: a build without it keeps the toolkit's own word there.
#pragma once

namespace framework::platform {

// Installs the message filter; the application object must exist.
void SayWhenDisplayIsLost();
// Before the application object goes: the connection goes with it.
void StopWatchingDisplay();

}  // namespace framework::platform
