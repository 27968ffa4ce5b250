// The program from start to exit status, apart from the platform's entry
// point, so that tests can run it on an application of their own.
#pragma once

#include "framework/forms.h"

// Creates the main window, runs the message loop until EXIT or the close box,
// then destroys the window. Returns the process's exit status: 0, or 1 after
// a failure has been written to stderr and handed to the application's
// exception handling (the standard message box unless OnException is set).
int TumbrixMain(framework::TApplication& application);
