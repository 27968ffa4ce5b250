// The program's window in the program's own page, its Show Pattern button
// executing an unreachable instruction: a fault WebAssembly ends the program
// on, for tests/web/trap.mjs to see what the page then tells its user.
#include "app/TumbrixUnit.h"

int main() {
  framework::TApplication application;
  application.Title = "Tumbrix";
  application.Icon = "tumbrix";
  application.Initialize();
  application.CreateForm(Form1);
  Form1->FindButton("Button4")->OnClick = [](framework::TObject*) { __builtin_trap(); };
  application.Run();
  application.DestroyForms();
  return 0;
}
