#include "framework/test_probe.h"

#include "framework/platform.h"
#include "framework/window_probe.h"

namespace framework {

void TestProbe::PostClick(TButton& button) {
  platform::ProbeOf(*button.form_.window_)->PostClick(button.index_);
}

void TestProbe::PostCloseBox(TForm& form) { platform::ProbeOf(*form.window_)->PostCloseBox(); }

TBitmap TestProbe::ClientImage(TForm& form) { return platform::ProbeOf(*form.window_)->Snapshot(); }

std::optional<platform::WindowProbe::Traits> TestProbe::FrameTraits(TForm& form) {
  return platform::ProbeOf(*form.window_)->GetTraits();
}

int TestProbe::CaptionTextWidth(TButton& button) {
  return platform::ProbeOf(*button.form_.window_)->CaptionTextWidth(button.index_);
}

bool TestProbe::Focused(TButton& button) {
  return platform::ProbeOf(*button.form_.window_)->ButtonFocused(button.index_);
}

platform::Window& TestProbe::WindowOf(TForm& form) { return *form.window_; }

void TestProbe::ResetTerminated(TApplication& application) { application.terminated_ = false; }

void TestProbe::OnSleep(std::function<void(unsigned)> observer) {
  SleepObserver() = std::move(observer);
}

}  // namespace framework
