// Process entry: build the application and its main window, run the message
// loop, and turn any start-up failure into a clear message and exit status.
#include <cstdio>
#include <exception>

#include "app/TumbrixUnit.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int TumbrixMain() {
  framework::TApplication application;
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
    application.ShowException(e);
  }
  application.DestroyForms();
  return 1;
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return TumbrixMain(); }
#else
int main() { return TumbrixMain(); }
#endif
