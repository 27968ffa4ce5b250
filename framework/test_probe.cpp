// The test probe: a platform in front of the backend's that watches what the
// framework asks of it. It is the program's ThePlatform(), in place of the
// framework's own (the_platform.cpp), so the framework and the backend run as
// they do in the program itself.
#include "framework/test_probe.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "framework/platform.h"
#include "framework/window_probe.h"

namespace framework {

namespace {

using platform::Platform;
using platform::Window;
using platform::WindowProbe;

// Each form's window with its probe, by the form's name: TForm::Name() is the
// name in the layout the window was made from (WindowDesign::layout), so its
// address tells forms apart.
// Windows are made and destroyed on the UI thread; clicks may be posted from
// any thread.
class Registry {
 public:
  void Add(const std::string* form, WindowProbe* probe) {
    std::lock_guard lock(mutex_);
    probes_[form] = probe;
  }
  void Remove(const std::string* form, const WindowProbe* probe) {
    std::lock_guard lock(mutex_);
    auto it = probes_.find(form);
    if (it != probes_.end() && it->second == probe) probes_.erase(it);
  }
  WindowProbe& Find(const TForm& form) {
    std::lock_guard lock(mutex_);
    auto it = probes_.find(&form.Name());
    if (it == probes_.end()) throw std::logic_error("the form " + form.Name() + " has no window");
    return *it->second;
  }

 private:
  std::mutex mutex_;
  std::map<const std::string*, WindowProbe*> probes_;
};

// The backend's window, with its probe beside it, as long as it lives.
class ProbedWindow final : public Window {
 public:
  ProbedWindow(Registry& registry, std::unique_ptr<Window> window,
               const platform::WindowDesign& design)
      : registry_(registry),
        form_(&design.layout.Name),
        window_(std::move(window)),
        probe_(platform::ProbeOf(*window_, design)) {
    registry_.Add(form_, probe_.get());
  }
  ~ProbedWindow() override { registry_.Remove(form_, probe_.get()); }

  Window& Backend() { return *window_; }

  void Show() override { window_->Show(); }
  void Hide() override { window_->Hide(); }
  bool Visible() const override { return window_->Visible(); }
  void FocusButton(std::size_t button) override { window_->FocusButton(button); }
  Surface LockSurface() override { return window_->LockSurface(); }
  void PutOnScreen(Rect rect) override { window_->PutOnScreen(rect); }
  void PutPicture(Rect rect) override { window_->PutPicture(rect); }
  void Repaint() override { window_->Repaint(); }
  SystemFace SetTextFont(const TFont& font) override { return window_->SetTextFont(font); }
  Rect DrawText(int x, int y, std::string_view text, TColor color) override {
    return window_->DrawText(x, y, text, color);
  }
  void DescribeRegion(Rect region, std::string_view text) override {
    window_->DescribeRegion(region, text);
  }

 private:
  Registry& registry_;
  const std::string* form_;
  // The probe goes first: it may read the window as it goes.
  std::unique_ptr<Window> window_;
  std::unique_ptr<WindowProbe> probe_;
};

class ProbedPlatform final : public Platform {
 public:
  explicit ProbedPlatform(Platform& backend) : backend_(backend) {}

  std::string OpenDisplay(int& argc, char** argv) override {
    return backend_.OpenDisplay(argc, argv);
  }
  int OptionWords(std::string_view word) const override { return backend_.OptionWords(word); }
  bool DisplayOpen() const override { return backend_.DisplayOpen(); }
  void CloseDisplay() override { backend_.CloseDisplay(); }

  std::unique_ptr<Window> CreateWindow(const platform::WindowDesign& design) override {
    return std::make_unique<ProbedWindow>(registry_, backend_.CreateWindow(design), design);
  }

  bool PumpEvents() override { return backend_.PumpEvents(); }
  bool WaitEvents() override { return backend_.WaitEvents(); }

  void Sleep(unsigned milliseconds) override {
    if (sleepObserver_) sleepObserver_(milliseconds);
    backend_.Sleep(milliseconds);
  }

  void ShowMessage(Window* owner, std::string_view title, std::string_view text) override {
    Window* backendOwner =
        owner != nullptr ? &static_cast<ProbedWindow*>(owner)->Backend() : nullptr;
    backend_.ShowMessage(backendOwner, title, text);
  }

  Registry& Windows() { return registry_; }
  void OnSleep(std::function<void(unsigned)> observer) { sleepObserver_ = std::move(observer); }

 private:
  Platform& backend_;
  Registry registry_;
  std::function<void(unsigned)> sleepObserver_;
};

// Never destroyed, as the backend's own platform: nothing that runs as the
// process ends may find it gone.
ProbedPlatform& Probed() {
  static ProbedPlatform* const platform = new ProbedPlatform(platform::BackendPlatform());
  return *platform;
}

std::size_t IndexOf(const TButton& button) {
  const auto& buttons = button.Parent()->Buttons();
  const auto it = std::find_if(buttons.begin(), buttons.end(),
                               [&](const auto& b) { return b.get() == &button; });
  return static_cast<std::size_t>(it - buttons.begin());
}

}  // namespace

platform::Platform& platform::ThePlatform() { return Probed(); }

void TestProbe::PostClick(TButton& button) { ProbeOf(*button.Parent()).PostClick(IndexOf(button)); }

void TestProbe::PostCloseBox(TForm& form) { ProbeOf(form).PostCloseBox(); }

TBitmap TestProbe::ClientImage(TForm& form) { return ProbeOf(form).Snapshot(); }

std::optional<platform::WindowProbe::Traits> TestProbe::FrameTraits(TForm& form) {
  return ProbeOf(form).GetTraits();
}

int TestProbe::CaptionTextWidth(TButton& button) {
  return ProbeOf(*button.Parent()).CaptionTextWidth(IndexOf(button));
}

bool TestProbe::Focused(TButton& button) {
  return ProbeOf(*button.Parent()).ButtonFocused(IndexOf(button));
}

platform::WindowProbe& TestProbe::ProbeOf(TForm& form) { return Probed().Windows().Find(form); }

void TestProbe::OnSleep(std::function<void(unsigned)> observer) {
  Probed().OnSleep(std::move(observer));
}

void TestProbe::WaitForEvents(std::chrono::milliseconds bound) {
  platform::WaitForEvent(bound);
  Application->ProcessMessages();
}

void TestProbe::Wake() { platform::PostEmptyEvent(); }

}  // namespace framework
