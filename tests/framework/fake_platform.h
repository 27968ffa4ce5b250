// A window system in memory, for testing the framework's rules on their own:
// windows are plain surfaces, input is what a test queues, Sleep takes no
// time, and everything a backend was asked to do is on record.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "framework/platform.h"

namespace framework::fake {

class FakeWindow final : public platform::Window {
 public:
  FakeWindow(const platform::WindowDesign& design, PixelLayout layout);
  ~FakeWindow() override;

  // What the framework gave and asked for.
  const TFormLayout& Layout() const { return layout_; }
  const std::vector<std::size_t>& TabOrder() const { return tabOrder_; }
  const std::string& Icon() const { return icon_; }
  // The last rectangle put on the screen; kept alone, so that the fake
  // allocates nothing while a test counts the framework's allocations.
  Rect LastPut() const { return lastPut_; }
  int Repaints() const { return repaints_; }
  // How often a region was described, and the last region and text given.
  int Descriptions() const { return descriptions_; }
  Rect DescribedRegion() const { return describedRegion_; }
  const std::string& Description() const { return description_; }
  // The focused button's index, or -1.
  int Focused() const { return focused_; }
  // Delivers the oldest queued input; false when there was none.
  bool DeliverOne();

  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void FocusButton(std::size_t button) override { focused_ = static_cast<int>(button); }
  Surface LockSurface() override { return surface_; }
  void PutOnScreen(Rect rect) override { lastPut_ = rect; }
  void Repaint() override { ++repaints_; }
  SystemFace SetTextFont(const TFont& font) override;
  Rect DrawText(int x, int y, std::string_view text, TColor color) override;
  void DescribeRegion(Rect region, std::string_view text) override;

  // What its probe (platform::ProbeOf) asks of it.
  TBitmap Snapshot();
  void PostClick(std::size_t button) { queue_.push_back(static_cast<int>(button)); }
  void PostCloseBox() { queue_.push_back(kCloseBox); }
  int CaptionTextWidth(std::size_t button) const;
  bool ButtonFocused(std::size_t button) const { return focused_ == static_cast<int>(button); }

 private:
  static constexpr int kCloseBox = -1;

  platform::WindowEvents& events_;
  TFormLayout layout_;
  std::vector<std::size_t> tabOrder_;
  std::string icon_;
  std::vector<std::uint8_t> pixels_;
  Surface surface_;
  Rect lastPut_;
  int repaints_ = 0;
  int descriptions_ = 0;
  Rect describedRegion_;
  std::string description_;
  int focused_ = -1;
  bool visible_ = false;
  TFont textFont_;
  std::deque<int> queue_;
};

class FakePlatform final : public platform::Platform {
 public:
  // How the next windows store their pixels.
  PixelLayout layout = PixelLayout::Xrgb32;
  // What the system has of any font: its text is drawn as a solid cell.
  SystemFace faces = SystemFace::Substitute;
  // False: OpenDisplay fails, as with no window system to connect to.
  bool displayAvailable = true;
  // The next PumpEvents reports that the system asked the program to quit.
  bool quitRequested = false;

  // Every window now open, oldest first.
  const std::vector<FakeWindow*>& Windows() const { return windows_; }
  // Message boxes shown, as "title: text".
  const std::vector<std::string>& Messages() const { return messages_; }
  // Milliseconds slept in all.
  unsigned long long Slept() const { return slept_; }

  std::string OpenDisplay(int& argc, char** argv) override;
  int OptionWords(std::string_view) const override { return 0; }
  bool DisplayOpen() const override { return open_; }
  void CloseDisplay() override { open_ = false; }
  std::unique_ptr<platform::Window> CreateWindow(const platform::WindowDesign& design) override;
  bool PumpEvents() override;
  bool WaitEvents() override { return PumpEvents(); }
  void Sleep(unsigned milliseconds) override { slept_ += milliseconds; }
  void ShowMessage(platform::Window* owner, std::string_view title, std::string_view text) override;

 private:
  friend class FakeWindow;
  bool open_ = false;
  std::vector<FakeWindow*> windows_;
  std::vector<std::string> messages_;
  unsigned long long slept_ = 0;
};

// The process's fake window system: the one ThePlatform() returns.
FakePlatform& TheFake();

}  // namespace framework::fake
