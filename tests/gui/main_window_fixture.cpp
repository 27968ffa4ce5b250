#include "main_window_fixture.h"

#include "core/drop_run.h"
#include "core/pattern_sheet.h"
#include "core/scripted_window.h"
#include "framework/labelled_sheet.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tumbrix::testing {

using namespace std::chrono_literals;

::testing::AssertionResult PictureShows(const framework::TBitmap& client,
                                        const framework::TBitmap& expected, int firstRow,
                                        int lastRow, int columns) {
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int x = 0; x < columns; ++x) {
      const framework::TColor shown = client.Pixel(PictureOrigin.x + x, PictureOrigin.y + r);
      const framework::TColor want = expected.Pixel(x, r);
      if (shown != want) {
        // One stream, so that the colours are both in hex: each << on the
        // result itself starts a fresh one.
        return ::testing::AssertionFailure()
               << (::testing::Message() << "picture row " << r << " column " << x << ": shown 0x"
                                        << std::hex << shown << ", expected 0x" << want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

ReferenceRun::ReferenceRun() {
  OwnedCore c;
  for (int i = 0; i < FramesPerRun; ++i) {
    FrameStep(i, c.RowMap, c.Ptn, c.TumbrixPtn, *c.FrameBitmap);
    frames_.push_back(*c.FrameBitmap);
    hashes_.push_back(PictureHash(*c.FrameBitmap));
  }
}

const ReferenceRun& Reference() {
  static const ReferenceRun run;
  return run;
}

framework::TBitmap ReferenceSheet() {
  OwnedCore c;
  ScriptedWindow window(c, {});
  ShowSheet(c.state, window);
  return *c.FrameBitmap;
}

framework::TBitmap ReferenceLabelledSheet() {
  OwnedCore c;
  ShowLabelledSheet(c.state);
  return *c.FrameBitmap;
}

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

void MainWindowTest::SetUp() {
  TestProbe::ResetTerminated(*framework::Application);
  framework::Application->OnException = [this](framework::TObject*, const std::exception& e) {
    reported.push_back(e.what());
  };
  framework::Application->CreateForm(Form1);
  drawnHashes.reserve(4096);
  Form1->Canvas()->OnDraw = [this](framework::TObject*) {
    const int n = draws++;
    drawnHashes.push_back(PictureHash(*TumbrixState().FrameBitmap));
    for (auto& [at, action] : drawActions)
      if (at == n) action();
  };
  TestProbe::OnSleep([this](unsigned ms) {
    if (ms == PausePollMs) pausedAfterDraws = draws.load();
  });
  Form1->Show();
  framework::Application->ProcessMessages();
}

void MainWindowTest::TearDown() {
  TestProbe::OnSleep(nullptr);
  framework::Application->DestroyForms();
  framework::Application->OnException = nullptr;
  TestProbe::ResetTerminated(*framework::Application);
  EXPECT_EQ(Form1, nullptr);
}

void MainWindowTest::AtDraw(int n, std::function<void()> action) {
  drawActions.emplace_back(n, std::move(action));
}

bool MainWindowTest::PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    framework::Application->ProcessMessages();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

int MainWindowTest::WaitForPause() const {
  // A paused run polls for Step after its latest frame; a run that only
  // drew that frame so far has not polled since.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (pausedAfterDraws != draws) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(1ms);
  }
  return draws;
}

bool MainWindowTest::WaitForDraws(int n) const {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (draws < n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace tumbrix::testing
