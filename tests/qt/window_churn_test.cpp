// Windows that go just as the compositor's answer to their last frame is
// being handled on the toolkit's own event thread: Qt 6.4.2's Wayland client
// then lets go of the frame callback twice, and the program aborts or
// crashes, unless the framework waits for that answer before a window goes.
// On a desktop the moment comes now and then; here slow_frame_callbacks.cpp,
// preloaded, holds the toolkit's thread in each answer for a few
// milliseconds, so that most windows meet it. Each window is shown, written
// on (a commit, which asks for a frame callback), left to the compositor for
// a part of a frame chosen at random, then hidden or destroyed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>

#include "framework/forms.h"
#include "framework/test_probe.h"
#include "gui/pump.h"
#include "qt/on_screen.h"

namespace framework {
namespace {

using namespace std::chrono_literals;
using tumbrix::testing::Exposed;
using tumbrix::testing::WaitUntil;

// The top-level window of that title; null if there is none.
QWindow* TopLevel(const char* title) {
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->title() == title) return window;
  return nullptr;
}

TEST(WindowChurn, AWindowGoingAsItsFrameIsAnsweredEndsCleanly) {
  using Slowed = int (*)();
  auto slowed = reinterpret_cast<Slowed>(dlsym(RTLD_DEFAULT, "tumbrix_frame_callbacks_slowed"));
  ASSERT_NE(slowed, nullptr) << "run without slow_frame_callbacks preloaded";

  std::mt19937 rng(1);
  constexpr int kWindows = 300;
  for (int i = 0; i < kWindows; ++i) {
    TFormLayout layout;
    layout.Name = "Churn";
    layout.Caption = "Churn";
    layout.ClientWidth = 61;
    layout.ClientHeight = 37;
    auto form = std::make_unique<TForm>(Application, layout);
    form->Show();
    ASSERT_TRUE(WaitUntil([] { return Exposed(TopLevel("Churn")); })) << "window " << i;
    form->Canvas()->TextOut(2, 2, "x");
    // Up to about a frame and a half, chosen at random, handling the
    // compositor's answers as they come: pacing, not a wait. The moment the
    // window goes is what varies from window to window.
    const auto goes = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 23000);
    for (auto now = std::chrono::steady_clock::now(); now < goes;
         now = std::chrono::steady_clock::now())
      TestProbe::WaitForEvents(std::chrono::ceil<std::chrono::milliseconds>(goes - now));
    // Not the main form: closing hides it.
    if (i % 2 == 1) form->Close();
    form.reset();
  }
  // Each window's first frame at least was answered while it was up.
  EXPECT_GE(slowed(), kWindows / 2) << "the toolkit's answers were not held back";
}

// The same for the message box an exception brings up, closed with its OK
// button a part of a frame after it is up.
TEST(WindowChurn, AMessageBoxGoingAsItsFrameIsAnsweredEndsCleanly) {
  std::mt19937 rng(2);
  constexpr int kBoxes = 60;
  int closed = 0;
  for (int i = 0; i < kBoxes; ++i) {
    int wait = static_cast<int>(rng() % 20);
    QTimer user;
    user.setInterval(1ms);
    QObject::connect(&user, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !Exposed(*box) || wait-- > 0) return;
      user.stop();
      box->button(QMessageBox::Ok)->click();
      ++closed;
    });
    user.start();
    Application->ShowException(std::runtime_error("Churn"));
  }
  EXPECT_EQ(closed, kBoxes);
}

}  // namespace
}  // namespace framework
