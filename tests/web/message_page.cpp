// A page that shows the framework's standard message box over the main window
// and says when it was dismissed, for tests/web/message.mjs.
#include <emscripten.h>

#include <cstdio>
#include <stdexcept>

#include "app/TumbrixUnit.h"

int main() {
  {
    framework::TApplication application;
    application.Title = "Tumbrix";
    application.Initialize();
    application.CreateForm(Form1);
    Form1->Show();
    application.ShowException(std::runtime_error("The pattern bank could not be built."));
    std::puts("dismissed");
    application.DestroyForms();
  }
  emscripten_force_exit(0);
}
