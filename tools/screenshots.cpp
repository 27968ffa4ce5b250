// Takes the README's screenshots with the program's own window: idle, in the
// middle of a run, at the end of a run and showing the pattern sheet. Run it
// on the offscreen platform; it writes PPM files into the given folder.
#include <cstdio>
#include <string>

#include "app/TumbrixUnit.h"
#include "framework/test_probe.h"
#include "tools/ppm.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool saved = true;
  auto shoot = [&](const char* name) {
    saved = WritePpm(folder + "/" + name, framework::TestProbe::ClientImage(*Form1)) && saved;
  };

  framework::TApplication application;
  application.Initialize();
  application.CreateForm(Form1);
  Form1->Show();
  application.ProcessMessages();
  shoot("idle.ppm");

  // Frame 300: entering rows above a stack with its landing row.
  int draws = 0;
  Form1->Canvas()->OnDraw = [&](framework::TObject*) {
    if (++draws == 301) shoot("running.ppm");
  };
  Form1->Button1->Click();
  application.ProcessMessages();
  shoot("end.ppm");

  Form1->Button4->Click();
  application.ProcessMessages();
  shoot("sheet.ppm");

  application.DestroyForms();
  if (!saved) std::fprintf(stderr, "screenshots: could not write into %s\n", folder.c_str());
  return saved ? 0 : 1;
}
