// The floor for start-up time and memory: a plain Qt window with Tumbrix's
// size, place, colour and four push buttons, and nothing else.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "app/layout.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare window");
  window.setFixedSize(tumbrix::design::ClientWidth, tumbrix::design::ClientHeight);
  window.move(tumbrix::design::FormLeft, tumbrix::design::FormTop);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  for (const tumbrix::design::ButtonPlace& place : tumbrix::design::Buttons) {
    auto* button = new QPushButton(place.caption, &window);
    button->setGeometry(tumbrix::design::ButtonLeft, place.top, tumbrix::design::ButtonWidth,
                        tumbrix::design::ButtonHeight);
  }
  window.show();
  return app.exec();
}
