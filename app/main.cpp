// Process entry: the application object and the program run on it.
#include "app/entry.h"

#ifdef _WIN32
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  framework::TApplication application;
  return TumbrixMain(application);
}
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>

int main() {
  int status = 0;
  {
    framework::TApplication application;
    status = TumbrixMain(application);
  }
  // The run loop suspended main into the browser, so its return no longer
  // reaches the page: the end is said explicitly, and the page shows it.
  emscripten_force_exit(status);
  return status;
}
#else
int main(int argc, char** argv) {
  framework::TApplication application(argc, argv);
  return TumbrixMain(application);
}
#endif
