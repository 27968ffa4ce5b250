// The main window on a dense screen, device pixel for device pixel: the
// layout's logical pixels scaled by the screen's density, captions that fit,
// and the picture enlarged by nearest neighbour, never blended. Run once per
// density (tests/win32/CMakeLists.txt), each under Wine in a prefix of its own
// with the screen set to that density.
#include <windows.h>
// windows.h renames TextOut to TextOutW; the canvas has a TextOut of its own.
#undef TextOut

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/layout.h"
#include "core/pattern_sheet.h"
#include "gui/main_window_fixture.h"

namespace tumbrix::testing {
namespace {

using framework::Application;
using framework::TBitmap;
using framework::TColor;

constexpr int kLogicalDpi = 96;

// The density the test was started for, or on Windows itself the screen's.
int AskedDpi() {
  if (const char* asked = std::getenv("TUMBRIX_WINE_DPI")) return std::atoi(asked);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int Scaled(int logical, int dpi) { return MulDiv(logical, dpi, kLogicalDpi); }

// The client area as the screen shows it, one device pixel a pixel.
class DeviceImage {
 public:
  explicit DeviceImage(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    width_ = client.right;
    height_ = client.bottom;
    pitch_ = (3 * static_cast<std::size_t>(width_) + 3) & ~std::size_t{3};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC window = GetDCEx(hwnd, nullptr, DCX_CACHE);
    HDC memory = CreateCompatibleDC(window);
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, width_, height_, window, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    bgr_.assign(rows, rows + pitch_ * height_);
    SelectObject(memory, previous);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
  }

  TColor Pixel(int x, int y) const {
    const std::uint8_t* p = bgr_.data() + static_cast<std::size_t>(y) * pitch_ + 3 * x;
    return framework::RgbColor(p[2], p[1], p[0]);
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::size_t pitch_ = 0;
  std::vector<std::uint8_t> bgr_;
};

std::string Rgb(TColor c) {
  return "(" + std::to_string(framework::RedOf(c)) + "," + std::to_string(framework::GreenOf(c)) +
         "," + std::to_string(framework::BlueOf(c)) + ")";
}

// Every picture pixel, sampled at its centre on the device, is the one the
// core made; and every device pixel wholly inside the picture area has one of
// the picture's own colours, so nothing was blended.
::testing::AssertionResult EnlargedExactly(const DeviceImage& shot, const TBitmap& picture,
                                           int dpi) {
  const int x0 = PictureOrigin.x;
  const int y0 = PictureOrigin.y;
  std::set<TColor> colours;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      colours.insert(picture.Pixel(x, y));
      const int dx = (2 * (x0 + x) + 1) * dpi / (2 * kLogicalDpi);
      const int dy = (2 * (y0 + y) + 1) * dpi / (2 * kLogicalDpi);
      if (shot.Pixel(dx, dy) != picture.Pixel(x, y)) {
        return ::testing::AssertionFailure()
               << "picture row " << y << ", pixel " << x << " (device " << dx << "," << dy
               << "): shown " << Rgb(shot.Pixel(dx, dy)) << ", the core has "
               << Rgb(picture.Pixel(x, y));
      }
    }
  }
  // Device pixel j lies wholly inside logical [a, b) when a*dpi <= 96*j and 96*(j+1) <= b*dpi.
  const auto first = [dpi](int a) { return (a * dpi + kLogicalDpi - 1) / kLogicalDpi; };
  const auto end = [dpi](int b) { return b * dpi / kLogicalDpi; };
  for (int dy = first(y0); dy < end(y0 + picture.Height()); ++dy) {
    for (int dx = first(x0); dx < end(x0 + picture.Width()); ++dx) {
      if (!colours.contains(shot.Pixel(dx, dy))) {
        return ::testing::AssertionFailure()
               << "device pixel " << dx << "," << dy << " shows " << Rgb(shot.Pixel(dx, dy))
               << ", a colour the picture does not have";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Frame 511 with the labelled sheet over it, as Show Pattern after a run
// leaves the picture: the sheet's rows, then the frame's last two.
TBitmap SheetAfterARun() {
  TBitmap picture = Reference().Frame(511);
  const TBitmap& sheet = ReferenceLabelledSheet();
  for (int y = 0; y < SheetBands * SheetBandRows; ++y)
    std::copy_n(sheet.ScanLine(y), picture.Pitch(), picture.ScanLine(y));
  return picture;
}

class DpiTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dpi = AskedDpi();
    hwnd = FindWindowW(L"TForm", nullptr);
    ASSERT_NE(hwnd, nullptr) << "no main window";
  }

  HWND Control(const framework::TButton& button) const {
    const std::wstring caption(button.Caption().begin(), button.Caption().end());
    return FindWindowExW(hwnd, nullptr, L"BUTTON", caption.c_str());
  }

  // Buttons where the layout puts them at `at` dpi, their font scaled with
  // them, and each caption inside its button with the margins it has at 96
  // dpi. Captions are measured only at the screen's own density: the system's
  // faces are chosen for it.
  void ExpectButtonsAt(int at) {
    for (const auto& button : Form1->Buttons()) {
      HWND control = Control(*button);
      ASSERT_NE(control, nullptr) << button->Name();
      RECT bounds;
      GetWindowRect(control, &bounds);
      MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&bounds), 2);
      EXPECT_EQ(bounds.left, Scaled(button->Left(), at)) << button->Name();
      EXPECT_EQ(bounds.top, Scaled(button->Top(), at)) << button->Name();
      EXPECT_EQ(bounds.right, Scaled(button->Left() + button->Width(), at)) << button->Name();
      EXPECT_EQ(bounds.bottom, Scaled(button->Top() + button->Height(), at)) << button->Name();

      auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
      LOGFONTW described{};
      ASSERT_TRUE(font != nullptr && GetObjectW(font, sizeof described, &described) != 0)
          << button->Name();
      EXPECT_EQ(described.lfHeight, -Scaled(Form1->Canvas()->Font.PixelHeight(), at))
          << button->Name() << "'s font";
      wchar_t caption[32] = {};
      const int length = GetWindowTextW(control, caption, 32);
      HDC dc = GetDC(control);
      HGDIOBJ previous = SelectObject(dc, font);
      SIZE text{};
      GetTextExtentPoint32W(dc, caption, length, &text);
      SelectObject(dc, previous);
      ReleaseDC(control, dc);
      if (at != dpi) continue;
      EXPECT_LE(text.cx, bounds.right - bounds.left - Scaled(6, at))
          << button->Name() << "'s caption does not fit";
      EXPECT_LE(text.cy, bounds.bottom - bounds.top - Scaled(4, at))
          << button->Name() << "'s caption does not fit";
    }
  }

  int dpi = kLogicalDpi;
  HWND hwnd = nullptr;
};

TEST_F(DpiTest, ClientAreaButtonsAndFontFollowTheScreensDensity) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the screen is not at the density asked";
  ReleaseDC(nullptr, screen);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, Scaled(design::ClientWidth, dpi));
  EXPECT_EQ(client.bottom, Scaled(design::ClientHeight, dpi));
  ExpectButtonsAt(dpi);
  // The framework still sees the layout's own pixels.
  EXPECT_EQ(TestProbe::ClientImage(*Form1).Width(), design::ClientWidth);
}

TEST_F(DpiTest, PicturesAreEnlargedPixelForPixel) {
  // A frame mid-run, as it is put on the screen.
  std::vector<DeviceImage> midRun;
  std::vector<TBitmap> drawn;
  AtDraw(100, [&] {
    midRun.emplace_back(hwnd);
    drawn.push_back(*TumbrixState().FrameBitmap);
  });
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  ASSERT_EQ(midRun.size(), 1u);
  EXPECT_EQ(PictureHash(drawn.front()), Reference().Hash(100));
  EXPECT_TRUE(EnlargedExactly(midRun.front(), drawn.front(), dpi)) << "frame 100";
  EXPECT_TRUE(EnlargedExactly(DeviceImage(hwnd), Reference().Frame(511), dpi)) << "frame 511";

  TestProbe::PostClick(*Form1->Button4);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun + 1; }));
  if (SystemHasRasterTerminal()) GTEST_SKIP() << "the system draws the labels in its own face";
  EXPECT_TRUE(EnlargedExactly(DeviceImage(hwnd), SheetAfterARun(), dpi)) << "the sheet";

  // A repaint of the whole window shows the same pixels as the draws did.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(EnlargedExactly(DeviceImage(hwnd), SheetAfterARun(), dpi)) << "after a repaint";
}

// Moved to a monitor of another density, the window takes the rectangle the
// system suggests and lays itself out at that density; moved back, it is as
// it was.
TEST_F(DpiTest, ADensityChangeLaysTheWindowOutAgain) {
  RECT before;
  GetWindowRect(hwnd, &before);
  RECT client;
  GetClientRect(hwnd, &client);
  const int frameWidth = (before.right - before.left) - client.right;
  const int frameHeight = (before.bottom - before.top) - client.bottom;
  for (const int other : {96, 144, 192}) {
    if (other == dpi) continue;
    SCOPED_TRACE("moved to " + std::to_string(other) + " dpi");
    RECT suggested{before.left + 10, before.top + 20,
                   before.left + 10 + Scaled(design::ClientWidth, other) + frameWidth,
                   before.top + 20 + Scaled(design::ClientHeight, other) + frameHeight};
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(other, other),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    GetWindowRect(hwnd, &now);
    EXPECT_TRUE(EqualRect(&now, &suggested)) << "the window is not where the system suggested";
    ExpectButtonsAt(other);
    Form1->Canvas()->Draw(PictureOrigin.x, PictureOrigin.y, Reference().Frame(300));
    EXPECT_TRUE(EnlargedExactly(DeviceImage(hwnd), Reference().Frame(300), other));

    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&before));
    GetWindowRect(hwnd, &now);
    EXPECT_TRUE(EqualRect(&now, &before)) << "back at " << dpi << " dpi";
    ExpectButtonsAt(dpi);
    Application->ProcessMessages();
    EXPECT_TRUE(EnlargedExactly(DeviceImage(hwnd), Reference().Frame(300), dpi))
        << "back at " << dpi << " dpi, after the repaint";
  }
}

}  // namespace
}  // namespace tumbrix::testing
