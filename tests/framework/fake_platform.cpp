#include "tests/framework/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/pixels.h"
#include "framework/window_probe.h"

namespace framework {

namespace fake {

// FAKE_PIXEL_LAYOUT=bgr24 or rgbx32 gives windows that layout; the default is Xrgb32.
FakePlatform& TheFake() {
  static FakePlatform platform = [] {
    FakePlatform made;
    const char* env = std::getenv("FAKE_PIXEL_LAYOUT");
    const std::string_view layout = env != nullptr ? env : "";
    if (layout == "bgr24") made.layout = PixelLayout::Bgr24;
    if (layout == "rgbx32") made.layout = PixelLayout::Rgbx32;
    return made;
  }();
  return platform;
}

FakeWindow::FakeWindow(const platform::WindowDesign& design, PixelLayout layout)
    : events_(design.events),
      layout_(design.layout),
      tabOrder_(design.tabOrder),
      icon_(design.icon) {
  // Rows padded, as a window system's often are, so a pitch mistake shows.
  const std::size_t pitch =
      static_cast<std::size_t>(layout_.ClientWidth) * BytesPerPixel(layout) + 8;
  pixels_.assign(pitch * static_cast<std::size_t>(layout_.ClientHeight), 0);
  surface_ = {pixels_.data(), pitch, layout, layout_.ClientWidth, layout_.ClientHeight};
  TheFake().windows_.push_back(this);
}

FakeWindow::~FakeWindow() {
  auto& windows = TheFake().windows_;
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

bool FakeWindow::DeliverOne() {
  if (queue_.empty()) return false;
  const int input = queue_.front();
  queue_.pop_front();
  if (input == kCloseBox) {
    events_.CloseBoxPressed();
  } else {
    events_.ButtonClicked(static_cast<std::size_t>(input));
  }
  return true;
}

SystemFace FakeWindow::SetTextFont(const TFont& font) {
  textFont_ = font;
  return TheFake().faces;
}

// Each character a solid cell, six pixels wide and the font's height.
Rect FakeWindow::DrawText(int x, int y, std::string_view text, TColor color) {
  const Rect cell{x, y, 6 * static_cast<int>(text.size()), textFont_.PixelHeight()};
  const Rect inside = Clip(cell, surface_.width, surface_.height);
  const std::uint32_t word = PixelOf(color, surface_.layout);
  for (int row = inside.top; row < inside.top + inside.height; ++row) {
    std::uint8_t* pixel =
        surface_.Row(row) + static_cast<std::size_t>(inside.left) * BytesPerPixel(surface_.layout);
    for (int i = 0; i < inside.width; ++i, pixel += BytesPerPixel(surface_.layout))
      std::memcpy(pixel, &word, BytesPerPixel(surface_.layout));
  }
  return cell;
}

void FakeWindow::DescribeRegion(Rect region, std::string_view text) {
  ++descriptions_;
  describedRegion_ = region;
  description_ = text;
}

TBitmap FakeWindow::Snapshot() { return BitmapOf(surface_); }

int FakeWindow::CaptionTextWidth(std::size_t button) const {
  return 6 * static_cast<int>(layout_.Buttons.at(button).Caption.size());
}

std::string FakePlatform::OpenDisplay(int&, char**) {
  if (!displayAvailable) return "no fake display to open";
  open_ = true;
  return "";
}

std::unique_ptr<platform::Window> FakePlatform::CreateWindow(const platform::WindowDesign& design) {
  return std::make_unique<FakeWindow>(design, layout);
}

// Input goes in the order it was queued, window by window; a handler may
// queue more, or close and destroy windows, so the list is read afresh.
bool FakePlatform::PumpEvents() {
  for (bool delivered = true; delivered;) {
    delivered = false;
    for (std::size_t i = 0; i < windows_.size() && !delivered; ++i)
      delivered = windows_[i]->DeliverOne();
  }
  const bool quit = quitRequested;
  quitRequested = false;
  return !quit;
}

void FakePlatform::ShowMessage(platform::Window*, std::string_view title, std::string_view text) {
  messages_.push_back(std::string(title) + ": " + std::string(text));
}

}  // namespace fake

platform::Platform& platform::BackendPlatform() { return fake::TheFake(); }

namespace {

// A window held in memory has no frame to speak of.
class FakeProbe final : public platform::WindowProbe {
 public:
  explicit FakeProbe(fake::FakeWindow& window) : window_(window) {}
  std::optional<Traits> GetTraits() const override { return std::nullopt; }
  TBitmap Snapshot() override { return window_.Snapshot(); }
  void PostClick(std::size_t button) override { window_.PostClick(button); }
  void PostCloseBox() override { window_.PostCloseBox(); }
  int CaptionTextWidth(std::size_t button) const override {
    return window_.CaptionTextWidth(button);
  }
  bool ButtonFocused(std::size_t button) const override { return window_.ButtonFocused(button); }

 private:
  fake::FakeWindow& window_;
};

}  // namespace

std::unique_ptr<platform::WindowProbe> platform::ProbeOf(Window& window, const WindowDesign&) {
  return std::make_unique<FakeProbe>(static_cast<fake::FakeWindow&>(window));
}

// Input comes only from the test itself, queued before it waits: nothing can
// arrive while it waits, so there is nothing to wait for.
void platform::WaitForEvent(std::chrono::milliseconds) {}
void platform::PostEmptyEvent() {}

}  // namespace framework
