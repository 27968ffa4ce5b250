// What the Windows backend promises beyond the framework's own suite
// (tests/framework): the window the layout describes, tab order as the
// dialog manager walks it, a picture that a repaint gives back, and drawing
// on a shown window that does not allocate.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h renames TextOut to TextOutW; the canvas has a TextOut of its own.
#undef TextOut

#include <memory>
#include <string>

#include "framework/forms.h"
#include "framework/test_probe.h"
#include "support/alloc_count/alloc_counter.h"

namespace {

using framework::TBitmap;
using framework::TColor;
using framework::TestProbe;

constexpr TColor kBackground = framework::RgbColor(0, 0, 64);

// Buttons listed out of tab order, and a caption that is not plain ASCII.
framework::TFormLayout TestLayout() {
  framework::TFormLayout layout;
  layout.Name = "TestForm";
  layout.Caption = "Backend test \xE2\x80\x93 r\xC3\xA9sum\xC3\xA9";
  layout.Left = 100;
  layout.Top = 80;
  layout.ClientWidth = 300;
  layout.ClientHeight = 200;
  layout.Buttons = {{"Middle", "Middle", 200, 60, 75, 25, 1},
                    {"First", "First", 200, 20, 75, 25, 0},
                    {"Last", "Last", 200, 100, 75, 25, 2}};
  return layout;
}
const wchar_t kCaption[] = L"Backend test \u2013 r\u00E9sum\u00E9";

TBitmap Gradient(int width, int height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(framework::TPixelFormat::pf24bit);
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(4 * x);      // blue
      row[3 * x + 1] = static_cast<std::uint8_t>(4 * y);  // green
      row[3 * x + 2] = 200;                               // red
    }
  }
  return bitmap;
}

class Win32FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<framework::TForm>(framework::Application, TestLayout());
    form->SetColor(kBackground);
    form->Show();
    framework::Application->ProcessMessages();
    hwnd = FindWindowW(L"TForm", kCaption);
    ASSERT_NE(hwnd, nullptr) << "no window with the layout's caption";
  }

  // The first pixel, left to right and top to bottom, where the client
  // image differs from `bitmap` drawn at (x, y); empty when there is none.
  std::string FirstDifference(int x, int y, const TBitmap& bitmap) {
    const TBitmap client = TestProbe::ClientImage(*form);
    for (int r = 0; r < bitmap.Height(); ++r) {
      for (int c = 0; c < bitmap.Width(); ++c) {
        if (client.Pixel(x + c, y + r) != bitmap.Pixel(c, r)) {
          return "bitmap row " + std::to_string(r) + " column " + std::to_string(c);
        }
      }
    }
    return "";
  }

  std::unique_ptr<framework::TForm> form;
  HWND hwnd = nullptr;
};

TEST_F(Win32FormTest, WindowAndButtonsStandWhereTheLayoutPutsThem) {
  RECT window;
  ASSERT_TRUE(GetWindowRect(hwnd, &window));
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.top, 80);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);

  for (const auto& button : form->Buttons()) {
    HWND control = FindWindowExW(hwnd, nullptr, L"BUTTON", nullptr);
    while (control != nullptr) {
      wchar_t text[32] = {};
      GetWindowTextW(control, text, 32);
      if (std::wstring(text) == std::wstring(button->Caption().begin(), button->Caption().end()))
        break;
      control = FindWindowExW(hwnd, control, L"BUTTON", nullptr);
    }
    ASSERT_NE(control, nullptr) << button->Name();
    RECT bounds;
    GetWindowRect(control, &bounds);
    MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&bounds), 2);
    EXPECT_EQ(bounds.left, button->Left()) << button->Name();
    EXPECT_EQ(bounds.top, button->Top()) << button->Name();
    EXPECT_EQ(bounds.right - bounds.left, button->Width()) << button->Name();
    EXPECT_EQ(bounds.bottom - bounds.top, button->Height()) << button->Name();
  }
}

TEST_F(Win32FormTest, TabFollowsTabOrderAndWrapsRound) {
  std::wstring order;
  HWND control = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  for (int i = 0; i < 4 && control != nullptr; ++i) {
    wchar_t text[32] = {};
    GetWindowTextW(control, text, 32);
    order += std::wstring(text) + L" ";
    control = GetNextDlgTabItem(hwnd, control, FALSE);
  }
  EXPECT_EQ(order, L"First Middle Last First ");
}

TEST_F(Win32FormTest, APaintGivesBackWhatWasDrawn) {
  const TBitmap picture = Gradient(60, 40);
  form->Canvas()->Draw(10, 30, picture);
  form->Canvas()->Font.Color = framework::clWhite;
  form->Canvas()->TextOut(10, 150, "kept");
  const TBitmap before = TestProbe::ClientImage(*form);

  // Paint over the window behind the framework's back, then have it repainted.
  HDC dc = GetDC(hwnd);
  const RECT all{0, 0, 300, 200};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(hwnd, dc);
  InvalidateRect(hwnd, nullptr, TRUE);
  framework::Application->ProcessMessages();

  EXPECT_EQ(FirstDifference(10, 30, picture), "");
  const TBitmap after = TestProbe::ClientImage(*form);
  int textPixels = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      ASSERT_EQ(after.Pixel(x, y), before.Pixel(x, y)) << "client pixel " << x << "," << y;
      textPixels += y >= 150 && after.Pixel(x, y) == framework::clWhite;
    }
  }
  EXPECT_GT(textPixels, 0) << "the text was not drawn";
  EXPECT_EQ(after.Pixel(5, 5), kBackground);
  EXPECT_NE(after.Pixel(237, 32), kBackground) << "the client image leaves out the buttons";
}

// The framework's suite checks a hidden window; shown, each Draw also goes
// through GDI to the screen, which must not allocate either.
TEST_F(Win32FormTest, DrawingOnAShownWindowAllocatesNothing) {
  const TBitmap picture = Gradient(64, 48);
  form->Canvas()->Draw(0, 0, picture);  // the first call may set up what later ones reuse
  tumbrix::testing::AllocationCounter counter;
  for (int i = 0; i < 50; ++i) form->Canvas()->Draw(5 + i, 7, picture);
  EXPECT_EQ(counter.Count(), 0u) << "Draw allocated";
}

}  // namespace
