// The floor for start-up time and memory: a plain Qt window with Tumbrix's
// size, place, colour and four push buttons, and nothing else.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare window");
  window.setFixedSize(421, 159);
  window.move(204, 147);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  const char* captions[] = {"Start", "Step", "EXIT", "Show Pattern"};
  for (int b = 0; b < 4; ++b) {
    auto* button = new QPushButton(captions[b], &window);
    button->setGeometry(328, 18 + 34 * b, 75, 25);
  }
  window.show();
  return app.exec();
}
