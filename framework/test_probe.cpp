#include "framework/test_probe.h"

#include "framework/platform.h"

namespace framework {

void TestProbe::PostClick(TButton& button) { button.form_.window_->PostClick(button.index_); }

void TestProbe::PostCloseBox(TForm& form) { form.window_->PostCloseBox(); }

TBitmap TestProbe::ClientImage(TForm& form) { return form.window_->Snapshot(); }

bool TestProbe::Resizable(const TForm& form) { return form.window_->GetTraits().resizable; }

bool TestProbe::HasMinimizeBox(const TForm& form) { return form.window_->GetTraits().minimizeBox; }

bool TestProbe::HasMaximizeBox(const TForm& form) { return form.window_->GetTraits().maximizeBox; }

int TestProbe::CaptionTextWidth(const TButton& button) {
  return button.form_.window_->CaptionTextWidth(button.index_);
}

bool TestProbe::Focused(const TButton& button) {
  return button.form_.window_->ButtonFocused(button.index_);
}

void TestProbe::ResetTerminated(TApplication& application) { application.terminated_ = false; }

void TestProbe::OnSleep(std::function<void(unsigned)> observer) {
  SleepObserver() = std::move(observer);
}

}  // namespace framework
