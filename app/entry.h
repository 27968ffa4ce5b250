// The program from start to exit status, apart from the platform's entry
// point, so that tests can run it on an application of their own.
#pragma once

#include "framework/forms.h"

// Reads the command line first: --help and --version are answered on
// stdout with status 0, anything else the program does not know on stderr
// with status 2, and no window is opened. Otherwise creates the main window,
// runs the message loop until EXIT or the close box, then destroys the
// window. Returns the process's exit status: 0, or 1 after a failure has been
// written to stderr and handed to the application's exception handling (the
// standard message box unless OnException is set).
int TumbrixMain(framework::TApplication& application);
