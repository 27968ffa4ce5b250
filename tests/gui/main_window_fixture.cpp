#include "main_window_fixture.h"

#include "core/drop_run.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tumbrix::testing {

using namespace std::chrono_literals;

#ifdef _WIN32
namespace {
int CALLBACK NoteRasterFace(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) {
  *reinterpret_cast<bool*>(found) |= (type & RASTER_FONTTYPE) != 0;
  return 1;
}
}  // namespace

bool SystemHasRasterTerminal() {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Terminal");
  bool raster = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteRasterFace, reinterpret_cast<LPARAM>(&raster), 0);
  ReleaseDC(nullptr, screen);
  return raster;
}
#else
bool SystemHasRasterTerminal() { return false; }
#endif

void PostPress(TForm1& form, Button button) {
  switch (button) {
    case Button::Start:
      return TestProbe::PostClick(*form.Button1);
    case Button::Step:
      return TestProbe::PostClick(*form.Button3);
    case Button::Exit:
      return TestProbe::PostClick(*form.Button2);
    case Button::ShowPattern:
      return TestProbe::PostClick(*form.Button4);
    case Button::CloseBox:
      return TestProbe::PostCloseBox(form);
  }
}

void MainWindowTest::SetUp() {
  // Whatever a test before left, this one's form is the main one, and runs.
  framework::Application->DestroyForms();
  framework::Application->OnException = [this](framework::TObject*, const std::exception& e) {
    reported.push_back(e.what());
  };
  framework::Application->CreateForm(Form1);
  drawnHashes.reserve(4096);
  Form1->Canvas()->OnDraw = [this](framework::TObject*) {
    const int n = draws++;
    Changed();
    drawnHashes.push_back(PictureHash(*TumbrixState().FrameBitmap));
    for (auto& [at, action] : drawActions)
      if (at == n) action();
  };
  TestProbe::OnSleep([this](unsigned ms) {
    if (ms != PausePollMs) return;
    pausedAfterDraws = draws.load();
    Changed();
    if (waitsAfter.empty() || waitsAfter.back() != draws) waitsAfter.push_back(draws);
  });
  Form1->Show();
  framework::Application->ProcessMessages();
}

void MainWindowTest::TearDown() {
  TestProbe::OnSleep(nullptr);
  framework::Application->DestroyForms();
  framework::Application->OnException = nullptr;
  EXPECT_EQ(Form1, nullptr);
}

void MainWindowTest::AtDraw(int n, std::function<void()> action) {
  drawActions.emplace_back(n, std::move(action));
}

bool MainWindowTest::WaitForPauseAfter(int n) const {
  // A paused run polls for Step after its latest frame; a run that only
  // drew that frame so far has not polled since.
  bool paused = false;
  std::unique_lock lock(changeMutex_);
  changed_.wait_for(lock, 30s, [&] {
    const int drawn = draws;
    paused = drawn == n && pausedAfterDraws == n;
    return paused || drawn > n;
  });
  return paused;
}

void MainWindowTest::Changed() {
  // Taken between the change and the notice, so that a waiter is either
  // already waiting or yet to look: it cannot miss the change.
  { std::lock_guard lock(changeMutex_); }
  changed_.notify_all();
}

}  // namespace tumbrix::testing
