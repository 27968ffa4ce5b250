// The program's main window taken to one moment of its life, for a test that
// then takes the display away (lost_display.sh). It starts as the program
// does, clicks its own buttons through the window system's queue, and says
// "ready" on standard output once the moment is on screen:
//
//   lost_display_driver MOMENT
//
//   idle     the window is on screen, nothing running
//   running  a run is playing: three frames are on screen
//   paused   a run is paused, waiting for the next Step
//   sheet    the pattern sheet is on screen
//   message  the error message box is on screen, after a handler threw
//   startup  connected, no window yet: it waits for a line on standard
//            input, then goes on to build and show the window
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/TumbrixUnit.h"
#include "framework/forms.h"
#include "framework/test_probe.h"

namespace {

using framework::TestProbe;

void SayReady() {
  static bool said = false;
  if (said) return;
  said = true;
  std::puts("ready");
  std::fflush(stdout);
}

bool DescriptionStartsWith(std::string_view text) {
  return Form1 != nullptr && Form1->RegionDescription().starts_with(text);
}

// Ready once the window the moment is about is exposed on screen: the main
// window, or the message box.
class ExposedWatch final : public QObject {
 public:
  explicit ExposedWatch(bool messageBox) : messageBox_(messageBox) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Expose) return false;
    auto* window = qobject_cast<QWindow*>(object);
    if (window == nullptr || !window->isExposed()) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    const bool isBox =
        qobject_cast<const QMessageBox*>(modal) != nullptr && modal->windowHandle() == window;
    if (isBox == messageBox_) SayReady();
    return false;
  }

 private:
  bool messageBox_;
};

}  // namespace

int main(int argc, char** argv) {
  framework::TApplication application(argc, argv);
  const std::vector<std::string> arguments = application.Arguments();
  const std::string moment = arguments.size() == 1 ? arguments.front() : "";
  application.Title = "Tumbrix";
  try {
    application.Initialize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lost_display_driver: %s\n", e.what());
    return 2;
  }
  if (moment == "startup") {
    SayReady();
    std::string go;
    std::getline(std::cin, go);
  }
  application.CreateForm(Form1);

  ExposedWatch watch(moment == "message");
  if (moment == "idle" || moment == "message" || moment == "startup")
    qApp->installEventFilter(&watch);
  int drawn = 0;
  if (moment == "running" || moment == "paused") {
    Form1->Canvas()->OnDraw = [&drawn, &moment](framework::TObject*) {
      if (++drawn != 3) return;
      if (moment == "running")
        SayReady();
      else
        TestProbe::PostClick(*Form1->Button3);
    };
    // A paused run polls for the next Step; the description names the frame.
    TestProbe::OnSleep([](unsigned) {
      if (DescriptionStartsWith("Paused on frame")) SayReady();
    });
    TestProbe::PostClick(*Form1->Button1);
  } else if (moment == "sheet") {
    framework::TNotifyEvent showSheet = Form1->Button4->OnClick;
    Form1->Button4->OnClick = [showSheet](framework::TObject* sender) {
      showSheet(sender);
      if (DescriptionStartsWith("Pattern sheet")) SayReady();
    };
    TestProbe::PostClick(*Form1->Button4);
  } else if (moment == "message") {
    Form1->Button4->OnClick = [](framework::TObject*) {
      throw std::runtime_error("A handler failed, as the test asked.");
    };
    TestProbe::PostClick(*Form1->Button4);
  } else if (moment != "idle" && moment != "startup") {
    std::fprintf(stderr, "usage: lost_display_driver idle|running|paused|sheet|message|startup\n");
    return 2;
  }
  application.Run();
  return 0;
}
