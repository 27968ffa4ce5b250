// The main window's picture as a Windows screen reader reads it: through
// Active Accessibility, a static text over the picture named by what the
// picture shows, and name-change events for each change and none for a frame,
// as a run plays, pauses and ends. Under Wine this reaches Wine's own oleacc and
// its window events; no screen reader speaks it here.
#include <windows.h>
// windows.h renames TextOut to TextOutW; the canvas has a TextOut of its own.
#undef TextOut

#include <oleacc.h>

#include <string>
#include <vector>

#include "gui/main_window_fixture.h"

namespace tumbrix::testing {
namespace {

using framework::Application;

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text)
    narrow += *text < 128 ? static_cast<char>(*text) : '?';
  return narrow;
}

// Every name the picture's control is given, as the window events say, and
// how many events said so: a name may be told twice, once by the system and
// once by the program, and never more.
std::vector<std::string> heard;
int events = 0;
HWND picture = nullptr;

void CALLBACK NoteNameChange(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD,
                             DWORD) {
  if (hwnd != picture || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  ++events;
  wchar_t name[64] = {};
  GetWindowTextW(hwnd, name, 64);
  if (heard.empty() || heard.back() != Narrow(name)) heard.push_back(Narrow(name));
}

class PictureForScreenReaders : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring caption(Form1->Caption().begin(), Form1->Caption().end());
    HWND window = FindWindowW(L"TForm", caption.c_str());
    ASSERT_NE(window, nullptr) << "no window captioned " << Form1->Caption();
    picture = FindWindowExW(window, nullptr, L"Static", nullptr);
    ASSERT_NE(picture, nullptr) << "no static control in the window";
    heard.clear();
    events = 0;
    hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                           NoteNameChange, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr) << "no window event hook";
  }

  void TearDown() override {
    if (hook != nullptr) UnhookWinEvent(hook);
    picture = nullptr;
    CoUninitialize();
    MainWindowTest::TearDown();
  }

  // The picture's name as Active Accessibility gives it.
  std::string AccessibleName() {
    IAccessible* accessible = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(picture, OBJID_CLIENT, __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&accessible));
    if (FAILED(hr)) return "(no accessible object: error " + std::to_string(hr) + ")";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const std::string text =
        SUCCEEDED(accessible->get_accName(self, &name)) ? Narrow(name) : "(no name)";
    SysFreeString(name);
    accessible->Release();
    return text;
  }

  HWINEVENTHOOK hook = nullptr;
};

TEST_F(PictureForScreenReaders, TheStaticOverThePictureIsNamedByWhatItShows) {
  RECT place;
  ASSERT_TRUE(GetWindowRect(picture, &place));
  MapWindowPoints(HWND_DESKTOP, GetParent(picture), reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, PictureOrigin.x);
  EXPECT_EQ(place.top, PictureOrigin.y);
  EXPECT_EQ(place.right - place.left, PictureWidth);
  EXPECT_EQ(place.bottom - place.top, PictureHeight);
  EXPECT_TRUE(IsWindowVisible(picture)) << "a screen reader passes over hidden controls";
  EXPECT_EQ(AccessibleName(), "Idle");
}

// A whole run is two changes, as it starts and as it ends; a pause and a
// single step are one each, with the frame on screen.
TEST_F(PictureForScreenReaders, EachChangeIsAnEventAndNoFrameIsOne) {
  PostPress(*Form1, Button::Start);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  Application->ProcessMessages();
  EXPECT_EQ(AccessibleName(), "Ended on frame 512 of 512");
  EXPECT_EQ(heard, (std::vector<std::string>{"Running", "Ended on frame 512 of 512"}));
  EXPECT_LE(events, 4);

  // At each new pause, read as a screen reader would, a single step, then EXIT.
  heard.clear();
  events = 0;
  std::vector<std::string> namedAtPauses;
  int pollsUnchanged = 0;
  TestProbe::OnSleep([&](unsigned ms) {
    if (ms != PausePollMs) return;
    const std::string name = AccessibleName();
    if (!namedAtPauses.empty() && namedAtPauses.back() == name) {
      // The name never changed: the test fails, and EXIT ends it.
      if (++pollsUnchanged == 300) PostPress(*Form1, Button::Exit);
      return;
    }
    pollsUnchanged = 0;
    namedAtPauses.push_back(name);
    PostPress(*Form1, namedAtPauses.size() == 1 ? Button::Step : Button::Exit);
  });
  AtDraw(FramesPerRun + 9, [] { PostPress(*Form1, Button::Step); });
  PostPress(*Form1, Button::Start);
  Application->Run();
  // The end's event arrives with the next messages.
  Application->ProcessMessages();
  EXPECT_EQ(namedAtPauses,
            (std::vector<std::string>{"Paused on frame 10 of 512", "Paused on frame 11 of 512"}));
  EXPECT_EQ(heard,
            (std::vector<std::string>{"Running", "Paused on frame 10 of 512",
                                      "Paused on frame 11 of 512", "Ended on frame 11 of 512"}));
  EXPECT_LE(events, 8);
}

}  // namespace
}  // namespace tumbrix::testing
