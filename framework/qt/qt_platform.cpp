// The framework's primitives on Qt 6 Widgets: the connection to the window
// system, its event loop, sleeping and the standard message box. Windows are
// qt_window.h's.
#include <errno.h>

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/platform.h"
#include "framework/qt/display_loss.h"
#include "framework/qt/qt_accessibility.h"
#include "framework/qt/qt_platform_choice.h"
#include "framework/qt/qt_types.h"
#include "framework/qt/qt_window.h"
#include "framework/qt/wayland_frame_sync.h"

namespace framework::platform {

namespace {

// The toolkit's critical message box, which waits for the answer to its last
// frame before it goes, as the windows do (wayland_frame_sync.h).
class MessageBox final : public QMessageBox {
 public:
  MessageBox(const QString& title, const QString& text)
      : QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok) {}

  void setVisible(bool visible) override {
    if (!visible) SettleFrameCallback(*this);
    QMessageBox::setVisible(visible);
  }
};

QtMessageHandler previousHandler = nullptr;
QString firstComplaint;

// Active while the toolkit connects: the platform plugin's complaints are
// held back, as the display was checked before. If it cannot connect after
// all (the display went in between, or -platform names a plugin there is
// not), its fatal message would abort with a core file and a page of advice:
// the first complaint, which names the cause, is said in one line instead, and
// the process ends as a failed start-up does, with nothing of ours begun.
void QuietWhileConnecting(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (firstComplaint.isEmpty()) firstComplaint = message.section(QLatin1Char('\n'), 0, 0);
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "%s: the window system could not be started: %s\n",
               program_invocation_short_name, qPrintable(firstComplaint));
  std::fflush(stderr);
  std::_Exit(1);
}

class QtPlatform final : public Platform {
 public:
  std::string OpenDisplay(int& argc, char** argv) override {
    if (app_) return "";
    int& toolkitArgc = argc > 0 ? argc : argc_;
    char** toolkitArgv = argc > 0 ? argv : argv_;
    const ToolkitDisplay display = FindToolkitDisplay(toolkitArgc, toolkitArgv);
    if (!display.missing.empty()) return display.missing;
    // Whole-number scale factors keep every pixel of a surface the same size on screen.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    // The platform the program chose is named to the toolkit for its start
    // alone: the environment is the user's again after.
    if (!display.platform.empty())
      qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(display.platform));
    previousHandler = qInstallMessageHandler(QuietWhileConnecting);
    app_ = std::make_unique<QApplication>(toolkitArgc, toolkitArgv);
    qInstallMessageHandler(previousHandler);
    if (!display.platform.empty()) qunsetenv("QT_QPA_PLATFORM");
    // The desktop entry is named after the executable.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(name_.c_str()));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibleRegions();
    SayWhenDisplayIsLost();
    return "";
  }

  int OptionWords(std::string_view word) const override { return ToolkitOptionWords(word); }

  bool DisplayOpen() const override { return app_ != nullptr; }
  void CloseDisplay() override {
    // Qt 6.4's Wayland platform can hang for good in its teardown: stopping its
    // event thread just after handing it a prepared read leaves that read open,
    // and its second event thread then waits on it for ever. The application
    // ends with the process there; the toolkit still holds it, so nothing leaks.
    // Seen with 6.4.2; no Qt is known to tear down cleanly there, so this holds
    // for every QT_VERSION until one is found that does.
    if (!app_) return;
    StopWatchingDisplay();
    if (QGuiApplication::platformName() == "wayland") (void)app_.release();
    app_.reset();
  }

  std::unique_ptr<Window> CreateWindow(const WindowDesign& design) override {
    return std::make_unique<QtWindow>(design);
  }

  bool PumpEvents() override {
    // Posted events (queued clicks, close requests) are among those processed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
  }

  bool WaitEvents() override {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
  }

  void Sleep(unsigned milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  void ShowMessage(Window*, std::string_view title, std::string_view text) override {
    MessageBox box(ToQString(title), ToQString(text));
    box.exec();
  }

 private:
  // The toolkit takes its name for the program from the command line's first
  // word; without a command line, the executable's own name.
  std::string name_ = program_invocation_short_name;
  int argc_ = 1;
  char* argv_[2] = {name_.data(), nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace

// Never destroyed: the application object is the program's to end, through
// CloseDisplay as its TApplication goes. When the toolkit itself ends the
// process (exit(1) on a lost X server, from inside its event handling), exit's
// handlers must not destroy the application under the handling that called
// them; the process's end takes it, as it would a bare Qt program's.
Platform& BackendPlatform() {
  static QtPlatform* const platform = new QtPlatform;
  return *platform;
}

}  // namespace framework::platform
