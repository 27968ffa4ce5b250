// The framework's rules as every window system must keep them, through the
// framework's own API: pixels come back as drawn in the window's layout,
// drawing clips to the client area, tab order breaks ties by the layout's
// order, closing a form that is not the main one only hides it, a region
// described for assistive technology draws nothing, and a handler's
// exception reaches OnException whichever way the handler ran.
// The same tests run on the fake window system and on every real one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/pixels.h"
#include "framework/test_probe.h"
#include "support/alloc_count/alloc_counter.h"

namespace framework {
namespace {

constexpr TColor kBackground = RgbColor(0, 0, 64);

// Odd sizes, so that no row is a whole number of the fast path's steps.
TFormLayout PlainLayout(int width = 61, int height = 37) {
  TFormLayout layout;
  layout.Name = "Plain";
  layout.Caption = "Plain";
  layout.Left = 40;
  layout.Top = 40;
  layout.ClientWidth = width;
  layout.ClientHeight = height;
  return layout;
}

// Every channel different from the others and from its neighbours, so a
// swapped channel, a lost byte or a wrong pitch shows.
TBitmap Ramp(int width, int height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(7 * x + y);        // blue
      row[3 * x + 1] = static_cast<std::uint8_t>(255 - 5 * y);  // green
      row[3 * x + 2] = static_cast<std::uint8_t>(x * y + 3);    // red
    }
  }
  return bitmap;
}

// The first pixel where the client image differs from `expected(x, y)`, as
// text; empty when there is none.
template <class Expected>
std::string FirstDifference(TForm& form, Expected expected) {
  const TBitmap image = TestProbe::ClientImage(form);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.Pixel(x, y) != expected(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

class Conformance : public ::testing::Test {
 protected:
  std::unique_ptr<TForm> ShownForm(const TFormLayout& layout) {
    auto form = std::make_unique<TForm>(Application, layout);
    form->SetColor(kBackground);
    form->Show();
    Application->ProcessMessages();
    return form;
  }

  void TearDown() override {
    Application->OnException = nullptr;
    Application->DestroyForms();
  }
};

TEST_F(Conformance, ABitmapComesBackPixelForPixel) {
  std::unique_ptr<TForm> form = ShownForm(PlainLayout());
  const TBitmap picture = Ramp(form->ClientWidth(), form->ClientHeight());
  form->Canvas()->Draw(0, 0, picture);
  EXPECT_EQ(FirstDifference(*form, [&](int x, int y) { return picture.Pixel(x, y); }), "");
}

TEST_F(Conformance, DrawingClipsToTheClientArea) {
  const TFormLayout layout = PlainLayout();
  const int w = layout.ClientWidth, h = layout.ClientHeight;
  struct Case {
    const char* where;
    int x, y;
  } const cases[] = {
      {"inside", 5, 6},
      {"over the left edge", -10, 4},
      {"over the top", 3, -7},
      {"over the right edge", w - 20, 2},
      {"over the bottom", 2, h - 5},
      {"over the top left corner", -5, -5},
      {"over the bottom right corner", w - 3, h - 3},
      {"right of it", w, 0},
      {"far above and left", -100, -100},
  };
  std::unique_ptr<TForm> form = ShownForm(layout);
  const TBitmap picture = Ramp(30, 20);
  int draws = 0;
  form->Canvas()->OnDraw = [&](TObject*) { ++draws; };
  for (const Case& c : cases) {
    form->SetColor(kBackground);
    form->Canvas()->Draw(c.x, c.y, picture);
    EXPECT_EQ(FirstDifference(*form,
                              [&](int x, int y) {
                                const int px = x - c.x, py = y - c.y;
                                const bool in = px >= 0 && py >= 0 && px < picture.Width() &&
                                                py < picture.Height();
                                return in ? picture.Pixel(px, py) : kBackground;
                              }),
              "")
        << c.where;
  }
  EXPECT_EQ(draws, static_cast<int>(std::size(cases))) << "OnDraw follows every Draw";
}

// What Draw puts on the screen is there when it returns, and a hidden
// window's drawing allocates nothing once set up: a run draws 512 frames.
TEST_F(Conformance, DrawShowsAtOnceAndAllocatesNothing) {
  std::unique_ptr<TForm> form = ShownForm(PlainLayout());
  const TBitmap picture = Ramp(24, 16);
  form->Canvas()->Draw(0, 0, picture);
  form->Canvas()->Draw(30, 12, picture);
  EXPECT_EQ(FirstDifference(*form,
                            [&](int x, int y) {
                              if (x >= 30 && y >= 12 && x < 54 && y < 28)
                                return picture.Pixel(x - 30, y - 12);
                              if (x < 24 && y < 16) return picture.Pixel(x, y);
                              return kBackground;
                            }),
            "");

  auto hidden = std::make_unique<TForm>(Application, PlainLayout());
  hidden->Canvas()->Draw(0, 0, picture);
  // Only this thread's: the shown window's last picture may still be going
  // to the screen on the window system's own threads.
  tumbrix::testing::AllocationCounter counter(
      tumbrix::testing::AllocationCounter::Scope::ThisThread);
  for (int i = 0; i < 50; ++i) hidden->Canvas()->Draw(i - 10, 3, picture);
  EXPECT_EQ(counter.Count(), 0u) << "Draw allocated";
}

// A region described for assistive technology draws nothing over the client
// area: what was drawn beneath it stays, while the description changes, and
// what is drawn there later shows.
TEST_F(Conformance, ADescribedRegionLeavesThePixelsAlone) {
  std::unique_ptr<TForm> form = ShownForm(PlainLayout());
  const TBitmap picture = Ramp(form->ClientWidth(), form->ClientHeight());
  form->Canvas()->Draw(0, 0, picture);
  for (const char* text : {"A ramp", "The same ramp, said again otherwise"}) {
    form->DescribeRegion({4, 3, 40, 25}, text);
    Application->ProcessMessages();
    EXPECT_EQ(FirstDifference(*form, [&](int x, int y) { return picture.Pixel(x, y); }), "")
        << text;
  }
  const TBitmap over = Ramp(24, 16);
  form->Canvas()->Draw(10, 8, over);
  Application->ProcessMessages();
  EXPECT_EQ(FirstDifference(*form,
                            [&](int x, int y) {
                              if (x >= 10 && y >= 8 && x < 34 && y < 24)
                                return over.Pixel(x - 10, y - 8);
                              return picture.Pixel(x, y);
                            }),
            "")
      << "drawn over the described region";
}

// Every row converter against a plain conversion, for every length past a few
// of the fast paths' steps, from aligned and unaligned starts, writing nothing
// past the row.
TEST_F(Conformance, TheRowConvertersMatchAPlainConversion) {
  using Convert = bool (*)(const std::uint8_t* src, std::uint8_t* dst, int count);
  struct Case {
    const char* what;
    PixelLayout layout;
    Convert convert;  // false where this processor or build lacks the path
  } const cases[] = {
      {"Xrgb32, portable", PixelLayout::Xrgb32,
       [](const std::uint8_t* src, std::uint8_t* dst, int count) {
         BgrToXrgbPortable(src, reinterpret_cast<std::uint32_t*>(dst), count);
         return true;
       }},
      {"Xrgb32, SSSE3", PixelLayout::Xrgb32,
       [](const std::uint8_t* src, std::uint8_t* dst, int count) {
         return BgrToXrgbFast(src, reinterpret_cast<std::uint32_t*>(dst), count);
       }},
      {"Rgbx32", PixelLayout::Rgbx32,
       [](const std::uint8_t* src, std::uint8_t* dst, int count) {
         BgrToRgbx(src, dst, count);
         return true;
       }},
  };
  constexpr std::uint32_t kGuard = 0x5a5a5a5au;
  std::vector<std::uint8_t> bgr(3 * 80);
  for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (const Case& c : cases) {
    for (int count = 0; count <= 70; ++count) {
      for (int offset : {0, 1, 5}) {
        const std::uint8_t* src = bgr.data() + 3 * offset;
        std::vector<std::uint32_t> expected(count + 1, kGuard), got(count + 1, kGuard);
        for (int i = 0; i < count; ++i) {
          const std::uint8_t b = src[3 * i], g = src[3 * i + 1], r = src[3 * i + 2];
          if (c.layout == PixelLayout::Xrgb32) {
            expected[i] = XrgbOf(RgbColor(r, g, b));
          } else {
            const std::uint8_t bytes[4] = {r, g, b, 0xff};
            std::memcpy(&expected[i], bytes, 4);
          }
        }
        if (!c.convert(src, reinterpret_cast<std::uint8_t*>(got.data()), count)) break;
        EXPECT_EQ(got, expected) << c.what << ", " << count << " pixels from " << offset;
      }
    }
  }
}

// Equal tab orders keep the layout's order: the first button in tab order
// is the second one listed, which takes the focus when the form is shown.
TEST_F(Conformance, TheFirstInTabOrderTakesTheFocusAndTiesKeepTheLayoutsOrder) {
  TFormLayout layout = PlainLayout(200, 150);
  layout.Buttons = {{"A", "A", 10, 10, 75, 25, 1},
                    {"B", "B", 10, 40, 75, 25, 0},
                    {"C", "C", 10, 70, 75, 25, 1},
                    {"D", "D", 10, 100, 75, 25, 0}};
  std::unique_ptr<TForm> form = ShownForm(layout);
  for (const auto& button : form->Buttons())
    EXPECT_EQ(TestProbe::Focused(*button), button->Name() == "B") << button->Name();
}

class PlainForm : public TForm {
 public:
  explicit PlainForm(TApplication* owner) : TForm(owner, PlainLayout()) {}
};

TEST_F(Conformance, ClosingAFormThatIsNotTheMainOneHidesIt) {
  PlainForm* main = nullptr;
  Application->CreateForm(main);  // the first form made so is the main one
  auto other = std::make_unique<PlainForm>(Application);
  int closes = 0;
  other->OnClose = [&](TObject*) { ++closes; };

  other->Show();
  other->Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(other->Visible());
  EXPECT_FALSE(Application->Terminated());

  other->Show();
  TestProbe::PostCloseBox(*other);
  Application->ProcessMessages();
  EXPECT_EQ(closes, 2) << "the close box";
  EXPECT_FALSE(other->Visible());
  EXPECT_FALSE(Application->Terminated());

  // The main form's close box ends the program; its window stays up until
  // the loop sees that.
  main->Show();
  TestProbe::PostCloseBox(*main);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(main->Visible());
}

// Every way a handler runs reports what it throws to OnException, with the
// handler's sender, and nothing unwinds into the window system.
TEST_F(Conformance, AHandlersExceptionReachesOnException) {
  TFormLayout layout = PlainLayout(200, 100);
  layout.Buttons = {{"Go", "Go", 10, 10, 75, 25, 0}};
  std::unique_ptr<TForm> form = ShownForm(layout);
  TButton& button = *form->Buttons().front();
  std::vector<std::string> reports;
  Application->OnException = [&](TObject* sender, const std::exception& e) {
    reports.push_back(std::string(sender == &button      ? "button"
                                  : sender == form.get() ? "form"
                                                         : "?") +
                      ": " + e.what());
  };

  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* report;
  } const cases[] = {
      {"a standard exception", [] { throw std::runtime_error("boom"); }, "boom"},
      {"the framework's own", [] { throw Exception("refused"); }, "refused"},
      {"anything else", [] { throw 42; }, "An unknown error occurred."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    form->Show();
    button.OnClick = [&](TObject*) { c.raise(); };
    form->OnClose = [&](TObject*) { c.raise(); };
    TestProbe::PostClick(button);
    Application->ProcessMessages();
    button.Click();
    TestProbe::PostCloseBox(*form);
    Application->ProcessMessages();
    const std::string r = c.report;
    EXPECT_EQ(reports, (std::vector<std::string>{"button: " + r, "button: " + r, "form: " + r}));
  }

  // A reporter that throws as well: the event still ends in the framework.
  Application->OnException = [](TObject*, const std::exception&) {
    throw std::logic_error("the reporter failed");
  };
  button.OnClick = [](TObject*) { throw std::runtime_error("boom"); };
  TestProbe::PostClick(button);
  EXPECT_NO_THROW(Application->ProcessMessages());
}

}  // namespace
}  // namespace framework
