#include <cstdio>
#include <iterator>
#include <set>
#include <stdexcept>

#include "app/layout.h"
#include "main_window_fixture.h"
#include "support/press_cases.h"

namespace tumbrix::testing {
namespace {

using framework::Application;
using framework::TBitmap;

bool IsButtonPixel(const TForm1& form, int x, int y) {
  for (const auto& b : form.Buttons())
    if (x >= b->Left() && x < b->Left() + b->Width() && y >= b->Top() && y < b->Top() + b->Height())
      return true;
  return false;
}

// The button each of the form's fields holds: what the other tests click.
struct ButtonField {
  framework::TButton* TForm1::*field;
  const char* caption;
};

const ButtonField kButtonFields[] = {
    {&TForm1::Button1, "Start"},
    {&TForm1::Button2, "EXIT"},
    {&TForm1::Button3, "Step"},
    {&TForm1::Button4, "Show Pattern"},
};

TEST_F(MainWindowTest, LayoutAsDesigned) {
  EXPECT_EQ(Form1->Name(), "Form1");
  EXPECT_EQ(Form1->ClientWidth(), design::ClientWidth);
  EXPECT_EQ(Form1->ClientHeight(), design::ClientHeight);
  EXPECT_EQ(Form1->Left(), design::FormLeft);
  EXPECT_EQ(Form1->Top(), design::FormTop);
  EXPECT_NE(Form1->Caption().find("Tumbrix"), std::string::npos);
  EXPECT_EQ(Form1->Buttons().size(), std::size(design::Buttons));
  for (const design::ButtonPlace& place : design::Buttons) {
    framework::TButton* b = Form1->FindButton(place.name);
    ASSERT_NE(b, nullptr) << place.name;
    EXPECT_EQ(b->Caption(), place.caption) << place.name;
    EXPECT_EQ(b->Left(), design::ButtonLeft) << place.name;
    EXPECT_EQ(b->Top(), place.top) << place.name;
    EXPECT_EQ(b->Width(), design::ButtonWidth) << place.name;
    EXPECT_EQ(b->Height(), design::ButtonHeight) << place.name;
    EXPECT_EQ(b->TabOrder(), place.tabOrder) << place.name;
    EXPECT_LE(TestProbe::CaptionTextWidth(*b), b->Width() - 6)
        << place.name << "'s caption does not fit";
  }
  for (const ButtonField& f : kButtonFields) {
    ASSERT_NE(Form1->*f.field, nullptr) << f.caption;
    EXPECT_EQ((Form1->*f.field)->Caption(), f.caption);
  }
  EXPECT_TRUE(TestProbe::Focused(*Form1->Button1)) << "Start, first in tab order, has the focus";
}

// A fixed-size window: its frame offers no resizing, minimize or maximize.
TEST_F(MainWindowTest, TheFrameKeepsTheWindowAtItsSize) {
  const auto traits = TestProbe::FrameTraits(*Form1);
  if (!traits) GTEST_SKIP() << "this platform gives the window no frame of its own";
  EXPECT_FALSE(traits->resizable);
  EXPECT_FALSE(traits->minimizeBox);
  EXPECT_FALSE(traits->maximizeBox);
}

TEST_F(MainWindowTest, StartsBlackWithNoPicture) {
  EXPECT_EQ(Form1->Color(), framework::clBlack);
  const TBitmap client = TestProbe::ClientImage(*Form1);
  ASSERT_EQ(client.Width(), design::ClientWidth);
  ASSERT_EQ(client.Height(), design::ClientHeight);
  for (int y = 0; y < client.Height(); ++y)
    for (int x = 0; x < client.Width(); ++x)
      if (!IsButtonPixel(*Form1, x, y)) {
        ASSERT_EQ(client.Pixel(x, y), framework::clBlack) << "client pixel " << x << "," << y;
      }
}

// The table's presses on the real window, as queued clicks: those while idle
// before its loop runs, those in a frame's events from the hook at the start
// of that frame's draw, and those in a wait for Step from a user's thread that
// waits for the pause.
class MainWindowPresses : public MainWindowTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(MainWindowPresses, ShowTheirFrames) {
  const PressCase& c = GetParam();
  std::vector<Press> inWaits;
  for (const Press& p : c.presses)
    if (p.processCall > 0) inWaits.push_back(p);
  if (!inWaits.empty()) {
    TUMBRIX_SKIP_WITHOUT_THREADS();
  }
  for (const Press& p : c.presses)
    if (p.presents > 0 && p.processCall == 0)
      AtDraw(p.presents - 1, [b = p.button] { PostPress(*Form1, b); });
  std::string userBroke;
  std::thread user;
  if (!inWaits.empty()) {
    user = std::thread([&] {
      for (const Press& p : inWaits) {
        if (!WaitForPauseAfter(p.presents)) {
          userBroke =
              std::string(c.name) + ": no pause after frame " + std::to_string(p.presents - 1);
          // Ends the program, so that the test ends too.
          TestProbe::PostCloseBox(*Form1);
          return;
        }
        PostPress(*Form1, p.button);
      }
    });
  }
  for (const Press& p : c.presses)
    if (p.presents == 0) PostPress(*Form1, p.button);
  if (c.ends) {
    Application->Run();
  } else {
    EXPECT_TRUE(WaitUntil([&] { return draws >= c.frames && !TumbrixState().Running; })) << c.name;
    Application->ProcessMessages();
  }
  if (user.joinable()) user.join();

  EXPECT_EQ(userBroke, "");
  EXPECT_EQ(FramesBroken(c, drawnHashes), "");
  EXPECT_EQ(waitsAfter, c.waitsAfter) << c.name;
  if (c.frames > 0) {
    EXPECT_TRUE(
        PictureShows(TestProbe::ClientImage(*Form1), Reference().Frame(c.frames - 1), 0, 127))
        << c.name << ": the window does not show frame " << c.frames - 1;
  }
  EXPECT_EQ(Application->Terminated(), c.ends) << c.name;
  if (c.ends) {
    EXPECT_TRUE(Form1->Visible()) << c.name << ": the window stays up until the loop has ended";
  }
  EXPECT_FALSE(TumbrixState().Running) << c.name;
  EXPECT_TRUE(reported.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowPresses, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of white label ink (smoothed edges included) in the label's text
// cell; no pixel of the picture itself has more than a trace of red.
int InkPixelsNear(const TBitmap& client, framework::TPoint at) {
  int ink = 0;
  for (int y = at.y; y < at.y + 8 && y < client.Height(); ++y)
    for (int x = at.x; x < at.x + 90 && x < client.Width(); ++x)
      ink += framework::RedOf(client.Pixel(x, y)) >= 128;
  return ink;
}

void ExpectSheetOnScreen(const TBitmap& client) {
  const TBitmap sheet = ReferenceSheet();
  // Left of the labels the bands are exact; the labels cover the right-hand side.
  EXPECT_TRUE(PictureShows(client, sheet, 0, 125, 200 - PictureOrigin.x));
  for (int b = 0; b < SheetBands; ++b) {
    const SheetLabel label = SheetLabelFor(b);
    EXPECT_GT(InkPixelsNear(client, label.at), 10) << "label " << label.text;
  }
}

TEST_F(MainWindowTest, ShowPatternBeforeAnyRun) {
  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return draws == 1; }));
  Application->ProcessMessages();
  const TBitmap client = TestProbe::ClientImage(*Form1);
  ExpectSheetOnScreen(client);
  // The fresh picture's bottom rows were never written.
  for (int x = 0; x < 185; ++x) {
    EXPECT_EQ(client.Pixel(PictureOrigin.x + x, PictureOrigin.y + 126), framework::clBlack);
    EXPECT_EQ(client.Pixel(PictureOrigin.x + x, PictureOrigin.y + 127), framework::clBlack);
  }
  // Start then replaces the sheet with the animation.
  AtDraw(1, [] { TestProbe::PostClick(*Form1->Button2); });
  TestProbe::PostClick(*Form1->Button1);
  Application->Run();
  EXPECT_EQ(drawnHashes[1], Reference().Hash(0));
}

TEST_F(MainWindowTest, ShowPatternAfterARunKeepsTheLastFramesBottomRows) {
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun + 1; }));
  Application->ProcessMessages();
  const TBitmap client = TestProbe::ClientImage(*Form1);
  ExpectSheetOnScreen(client);
  EXPECT_TRUE(PictureShows(client, Reference().Frame(511), 126, 127, 185));
  EXPECT_EQ(Form1->Canvas()->Font.Name, "Terminal");
  EXPECT_EQ(Form1->Canvas()->Font.Size, 6);
  EXPECT_EQ(Form1->Canvas()->Font.Color, framework::clWhite);
}

// Pixels in the label boxes that are neither white ink nor one of the
// picture's own colours: the blur smoothed text leaves over the bands.
double BlendShare(const TBitmap& client) {
  const TBitmap sheet = ReferenceSheet();
  std::set<framework::TColor> own{framework::clBlack};
  for (int y = 0; y < 126; ++y)
    for (int x = 0; x < PictureWidth; ++x) own.insert(sheet.Pixel(x, y));
  int blends = 0;
  int pixels = 0;
  for (int b = 0; b < SheetBands; ++b) {
    const SheetLabel label = SheetLabelFor(b);
    const int width = b < 10 ? 40 : 70;
    for (int y = label.at.y; y < label.at.y + SheetBandRows; ++y) {
      for (int x = label.at.x; x < label.at.x + width; ++x) {
        const framework::TColor c = client.Pixel(x, y);
        blends += c != framework::clWhite && own.count(c) == 0;
        ++pixels;
      }
    }
  }
  std::printf("label boxes: %d of %d pixels are blends (%.1f %%)\n", blends, pixels,
              100.0 * blends / pixels);
  return static_cast<double>(blends) / pixels;
}

TEST_F(MainWindowTest, SheetLabelsAreCrisp) {
  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return draws == 1; }));
  Application->ProcessMessages();
  const TBitmap client = TestProbe::ClientImage(*Form1);
  EXPECT_LE(BlendShare(client), 0.02);
  // Without a raster face of its own the system shows the framework's bitmap
  // face, the same pixels on every backend.
  if (!SystemHasRasterTerminal()) {
    EXPECT_TRUE(PictureShows(client, ReferenceLabelledSheet(), 0, 125));
  }
}

TEST_F(MainWindowTest, PictureSurvivesARepaint) {
  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return draws == 1; }));
  Form1->Show();
  Application->ProcessMessages();
  ExpectSheetOnScreen(TestProbe::ClientImage(*Form1));
}

// What assistive technology is told of the picture, each change as it is
// seen at every draw, sleep and pump: no frame number while a run plays, the
// frame on screen while it is paused, the sheet while it covers the picture.
// Every press comes from the UI thread, at a draw or a pause's poll.
TEST_F(MainWindowTest, ThePictureIsDescribedAsItsStateChanges) {
  std::vector<std::string> heard{Form1->RegionDescription()};
  const auto hear = [&] {
    if (heard.back() != Form1->RegionDescription()) heard.push_back(Form1->RegionDescription());
  };
  Form1->Canvas()->OnDraw = [&, count = Form1->Canvas()->OnDraw](framework::TObject* sender) {
    count(sender);
    hear();
  };
  // At each pause, heard anew, the user's next press.
  int pauses = 0;
  std::string actedOn;
  TestProbe::OnSleep([&](unsigned ms) {
    hear();
    if (ms != PausePollMs || heard.back() == actedOn) return;
    actedOn = heard.back();
    switch (pauses++) {
      case 0:  // a single step
        return PostPress(*Form1, Button::Step);
      case 1:
        return PostPress(*Form1, Button::ShowPattern);
      case 2:  // a step from under the sheet
        return PostPress(*Form1, Button::Step);
      case 3:  // a second Step while the single step's frame is shown: full speed
        AtDraw(draws, [] { PostPress(*Form1, Button::Step); });
        return PostPress(*Form1, Button::Step);
    }
  });
  const auto heardLast = [&](const char* text) {
    return WaitUntil([&] {
      hear();
      return heard.back() == text;
    });
  };

  PostPress(*Form1, Button::ShowPattern);
  ASSERT_TRUE(heardLast("Pattern sheet"));
  // The sheet was draw 0: this is the run's 100th frame.
  AtDraw(100, [] { PostPress(*Form1, Button::Step); });
  PostPress(*Form1, Button::Start);
  ASSERT_TRUE(heardLast("Ended on frame 512 of 512")) << heard.back();
  PostPress(*Form1, Button::ShowPattern);
  ASSERT_TRUE(heardLast("Pattern sheet"));
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "Idle", "Pattern sheet", "Running", "Paused on frame 100 of 512",
                       "Paused on frame 101 of 512", "Pattern sheet", "Paused on frame 102 of 512",
                       "Running", "Ended on frame 512 of 512", "Pattern sheet"}));
}

TEST_F(MainWindowTest, AHandlerExceptionIsReportedAndTheProgramCarriesOn) {
  Form1->Button4->OnClick = [](framework::TObject*) { throw std::runtime_error("sheet failed"); };
  TestProbe::PostClick(*Form1->Button4);
  Application->ProcessMessages();
  ASSERT_EQ(reported, (std::vector<std::string>{"sheet failed"}));
  // Also from inside a run: the run goes on to its last frame.
  AtDraw(30, [] { TestProbe::PostClick(*Form1->Button4); });
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_TRUE(PictureShows(TestProbe::ClientImage(*Form1), Reference().Frame(511), 0, 127));
}

TEST_F(MainWindowTest, AThrownNonExceptionIsReportedAsAnUnknownError) {
  Form1->Button4->OnClick = [](framework::TObject*) { throw 42; };
  TestProbe::PostClick(*Form1->Button4);
  Application->ProcessMessages();
  EXPECT_EQ(reported, (std::vector<std::string>{"An unknown error occurred."}));
}

// The close box's handler is dispatched as a click's is: what it throws is
// reported, and closing the main form still ends the application.
TEST_F(MainWindowTest, ACloseHandlerThatThrowsIsReportedAndTheApplicationStillEnds) {
  Form1->OnClose = [](framework::TObject*) { throw std::runtime_error("close failed"); };
  TestProbe::PostCloseBox(*Form1);
  EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }, std::chrono::seconds(5)));
  EXPECT_EQ(reported, (std::vector<std::string>{"close failed"}));
}

TEST_F(MainWindowTest, OnDrawNamesTheFormAsSender) {
  std::vector<framework::TObject*> senders;
  Form1->Canvas()->OnDraw = [&](framework::TObject* sender) { senders.push_back(sender); };
  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return !senders.empty(); }));
  EXPECT_EQ(senders, std::vector<framework::TObject*>{Form1});
}

// Every frame's picture is compared; the whole window, which is slow to
// capture, at every sixteenth frame and the last.
TEST_F(MainWindowTest, TwoRunsShowTheSameFramesOnScreen) {
  std::vector<std::uint64_t> screens;
  Form1->Canvas()->OnDraw = [&, hook = Form1->Canvas()->OnDraw](framework::TObject* sender) {
    hook(sender);
    const int frame = (draws - 1) % FramesPerRun;
    if (frame % 16 == 0 || frame == FramesPerRun - 1)
      screens.push_back(PictureHash(TestProbe::ClientImage(*Form1)));
  };
  for (int run = 1; run <= 2; ++run) {
    TestProbe::PostClick(*Form1->Button1);
    ASSERT_TRUE(WaitUntil([&] { return draws == run * FramesPerRun && !TumbrixState().Running; }))
        << "run " << run;
  }
  ASSERT_EQ(screens.size() % 2, 0u);
  const std::size_t perRun = screens.size() / 2;
  for (std::size_t i = 0; i < perRun; ++i)
    ASSERT_EQ(screens[perRun + i], screens[i]) << "frame " << std::min<std::size_t>(16 * i, 511);
  for (int i = 0; i < FramesPerRun; ++i)
    ASSERT_EQ(drawnHashes[FramesPerRun + i], drawnHashes[i]) << "frame " << i;
}

// A session as a user has it: a whole run, the sheet, then EXIT. The memory
// checker runs this one.
TEST_F(MainWindowTest, ARunThenTheSheetThenExitEndTheProgram) {
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun + 1; }));
  TestProbe::PostClick(*Form1->Button2);
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(draws, FramesPerRun + 1);
  EXPECT_FALSE(TumbrixState().Running);
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace tumbrix::testing
