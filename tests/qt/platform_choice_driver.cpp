// Connects to the window system as the program does and says which of the
// toolkit's platforms it was started on, for platform_choice.sh:
//
//   platform_choice_driver [TOOLKIT_OPTIONS...]
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "framework/forms.h"

int main(int argc, char** argv) {
  framework::TApplication application(argc, argv);
  try {
    application.Initialize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "platform_choice_driver: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
  return 0;
}
