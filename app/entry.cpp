#include "app/entry.h"

#include <cstdio>
#include <exception>

#include "app/TumbrixUnit.h"

int TumbrixMain(framework::TApplication& application) {
  try {
    application.Initialize();
    application.CreateForm(Form1);
    application.Run();
    application.DestroyForms();
    return 0;
  } catch (const framework::EDisplayUnavailable& e) {
    // Nowhere to show a message box: say it on the terminal.
    std::fprintf(stderr, "tumbrix: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tumbrix: %s\n", e.what());
    application.HandleException(nullptr, e);
  }
  application.DestroyForms();
  return 1;
}
