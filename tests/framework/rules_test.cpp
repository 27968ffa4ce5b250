// What only the fake window system can see of the framework's rules: what a
// backend is given and asked for.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/test_probe.h"
#include "support/alloc_count/alloc_counter.h"
#include "tests/framework/fake_platform.h"
#include "tests/framework/print_rect.h"

namespace framework {
namespace {

using fake::FakeWindow;
using fake::TheFake;

TFormLayout Layout() {
  TFormLayout layout;
  layout.Name = "Rules";
  layout.Caption = "Rules";
  layout.ClientWidth = 120;
  layout.ClientHeight = 60;
  layout.Buttons = {{"A", "A", 0, 0, 75, 25, 1},
                    {"B", "B", 0, 0, 75, 25, 0},
                    {"C", "C", 0, 0, 75, 25, 1},
                    {"D", "D", 0, 0, 75, 25, 0}};
  return layout;
}

class Rules : public ::testing::Test {
 protected:
  void TearDown() override {
    Application->Icon.clear();
    Application->Title.clear();
    TheFake().faces = SystemFace::Substitute;
  }
  FakeWindow& WindowOf(const TForm&) { return *TheFake().Windows().back(); }
};

TEST_F(Rules, TheBackendIsGivenTheLayoutTheTabOrderAndTheIcon) {
  Application->Icon = "icon-name";
  TForm form(Application, Layout());
  FakeWindow& window = WindowOf(form);
  EXPECT_EQ(window.Layout().Caption, "Rules");
  EXPECT_EQ(window.TabOrder(), (std::vector<std::size_t>{1, 3, 0, 2}));
  EXPECT_EQ(window.Icon(), "icon-name");
}

TEST_F(Rules, WithoutOnExceptionTheExceptionGoesToAMessageBoxTitledForTheProgram) {
  Application->Title = "Program";
  TForm form(Application, Layout());
  form.Buttons().front()->OnClick = [](TObject*) { throw std::runtime_error("it broke"); };
  const std::size_t before = TheFake().Messages().size();
  form.Buttons().front()->Click();
  ASSERT_EQ(TheFake().Messages().size(), before + 1);
  EXPECT_EQ(TheFake().Messages().back(), "Program: it broke");
}

// Text is drawn by the system where it has the face, or a substitute for a
// face other than "Terminal"; by the framework's own face otherwise. Either
// way the cell drawn, clipped, is what goes on the screen.
TEST_F(Rules, TextGoesToTheFaceTheRuleChoosesAndItsCellToTheScreen) {
  struct Case {
    const char* what;
    SystemFace system;
    const char* font;
    bool system_draws;
  } const cases[] = {
      {"exact Terminal", SystemFace::Exact, "Terminal", true},
      {"substitute for Terminal", SystemFace::Substitute, "Terminal", false},
      {"substitute for another", SystemFace::Substitute, "Arial", true},
      {"no system text", SystemFace::None, "Arial", false},
  };
  for (const Case& c : cases) {
    TheFake().faces = c.system;
    TForm form(Application, Layout());
    FakeWindow& window = WindowOf(form);
    form.SetColor(clBlack);
    form.Canvas()->Font.Name = c.font;
    form.Canvas()->Font.Size = 6;
    form.Canvas()->Font.Color = clWhite;
    // Past the bottom right corner: 10 x 5 pixels of the cell are inside.
    form.Canvas()->TextOut(110, 55, "Ptn");
    // The fake system draws a solid cell; the bitmap face only its glyphs.
    const TBitmap image = TestProbe::ClientImage(form);
    int white = 0;
    for (int y = 55; y < 60; ++y)
      for (int x = 110; x < 120; ++x) white += image.Pixel(x, y) == clWhite;
    EXPECT_EQ(white == 50, c.system_draws) << c.what << ": " << white << " white pixels";
    const Rect put = window.LastPut();
    EXPECT_EQ(put.left, 110) << c.what;
    EXPECT_EQ(put.top, 55) << c.what;
    EXPECT_EQ(put.width, 10) << c.what << ": clipped at the right edge";
    EXPECT_EQ(put.height, 5) << c.what << ": clipped at the bottom";
  }
}

// A described region reaches the window system clipped to the client area,
// and again only when it or its text changes: a program may describe its
// picture as often as it draws it, at no cost.
TEST_F(Rules, ADescribedRegionReachesTheBackendOnlyWhenItChanges) {
  struct Case {
    const char* what;
    Rect region;
    const char* text;
    int descriptions;  // the backend has heard so far
    Rect heard;
  } const cases[] = {
      {"the first", {10, 10, 50, 30}, "Idle", 1, {10, 10, 50, 30}},
      {"the same again", {10, 10, 50, 30}, "Idle", 1, {10, 10, 50, 30}},
      {"new text", {10, 10, 50, 30}, "Running", 2, {10, 10, 50, 30}},
      {"the same text elsewhere", {0, 0, 50, 30}, "Running", 3, {0, 0, 50, 30}},
      {"past the bottom right corner", {100, 50, 50, 30}, "Running", 4, {100, 50, 20, 10}},
      {"the same once clipped", {100, 50, 60, 40}, "Running", 4, {100, 50, 20, 10}},
      {"no text", {100, 50, 20, 10}, "", 5, {100, 50, 20, 10}},
  };
  TForm form(Application, Layout());
  FakeWindow& window = WindowOf(form);
  EXPECT_EQ(window.Descriptions(), 0) << "nothing is described until the program says so";
  for (const Case& c : cases) {
    form.DescribeRegion(c.region, c.text);
    EXPECT_EQ(window.Descriptions(), c.descriptions) << c.what;
    EXPECT_EQ(window.DescribedRegion(), c.heard) << c.what;
    EXPECT_EQ(window.Description(), c.text) << c.what;
    EXPECT_EQ(form.RegionDescription(), c.text) << c.what;
  }

  form.DescribeRegion({10, 10, 50, 30}, "Paused on frame 12 of 512");
  tumbrix::testing::AllocationCounter counter;
  for (int frame = 0; frame < 100; ++frame)
    form.DescribeRegion({10, 10, 50, 30}, "Paused on frame 12 of 512");
  EXPECT_EQ(counter.Count(), 0u) << "describing again what is described allocated";
  EXPECT_EQ(window.Descriptions(), 6);
}

TEST_F(Rules, SleepTellsTheObserverAndWaitsOnTheSystem) {
  std::vector<unsigned> observed;
  TestProbe::OnSleep([&](unsigned ms) { observed.push_back(ms); });
  const unsigned long long before = TheFake().Slept();
  Sleep(5);
  Sleep(100);
  TestProbe::OnSleep(nullptr);
  EXPECT_EQ(observed, (std::vector<unsigned>{5, 100}));
  EXPECT_EQ(TheFake().Slept() - before, 105u);
}

TEST_F(Rules, RunEndsWhenTheSystemAsksTheProgramToQuit) {
  TheFake().quitRequested = true;
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  Application->DestroyForms();
}

// Without its forms the application is as before its first: the next form
// made is the main one, and Run runs it again until the next Terminate.
TEST_F(Rules, AfterDestroyFormsANewMainFormRunsAgain) {
  struct RulesForm : TForm {
    explicit RulesForm(TApplication* owner) : TForm(owner, Layout()) {}
  };
  RulesForm* first = nullptr;
  Application->CreateForm(first);
  Application->Terminate();
  Application->DestroyForms();
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(Application->MainForm(), nullptr);

  RulesForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), second);
  int runs = 0;
  second->Buttons().front()->OnClick = [&](TObject*) {
    ++runs;
    Application->Terminate();
  };
  TestProbe::PostClick(*second->Buttons().front());
  Application->Run();
  EXPECT_EQ(runs, 1) << "Run returned before the click that ends it";
  EXPECT_TRUE(second->Visible());
  Application->DestroyForms();
}

}  // namespace
}  // namespace framework
