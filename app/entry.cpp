#include "app/entry.h"

#include <cstdio>
#include <exception>

#include "app/TumbrixUnit.h"

int TumbrixMain(framework::TApplication& application) {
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
