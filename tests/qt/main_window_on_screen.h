// The real main window on a real screen, X or Wayland: shown and exposed
// before each test, with the toolkit's window at hand to read back from.
#pragma once
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <stdexcept>

#include "gui/main_window_fixture.h"

namespace tumbrix::testing {

class MainWindowOnScreen : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(PumpUntil([&] { return Form().windowHandle()->isExposed(); }));
  }

  QWidget& Form() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Form1") return *w;
    throw std::runtime_error("no Form1 window");
  }
};

}  // namespace tumbrix::testing
