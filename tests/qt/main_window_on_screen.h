// The real main window on a real screen, X or Wayland: shown and exposed
// before each test, with the toolkit's window at hand to read back from.
#pragma once
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <stdexcept>

#include "gui/main_window_fixture.h"
#include "qt/on_screen.h"

namespace tumbrix::testing {

class MainWindowOnScreen : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(Form()); }));
  }

  QWidget& Form() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Form1") return *w;
    throw std::runtime_error("no Form1 window");
  }

  // The picture's place in the window.
  QRect PictureArea() {
    const QPoint client = Form().findChild<QPushButton*>()->parentWidget()->pos();
    return QRect(client + QPoint(PictureOrigin.x, PictureOrigin.y),
                 QSize(PictureWidth, PictureHeight));
  }
};

}  // namespace tumbrix::testing
