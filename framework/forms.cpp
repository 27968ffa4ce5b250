// The framework's rules, written once for every platform: forms and buttons
// from the layout, tab order, dispatch and exception reporting, the close
// policy, font state, OnDraw, the described region and terminate. The window
// system is reached only through the backend's primitives (platform.h).
#include "framework/forms.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "framework/bitmap_face.h"
#include "framework/pixels.h"
#include "framework/platform.h"

namespace framework {

TApplication* Application = nullptr;

namespace {

// For callers that cannot go on without a display: Run and the form constructor throw here, while
// ProcessMessages just returns.
platform::Platform& ConnectedPlatform() {
  platform::Platform& p = platform::ThePlatform();
  if (!p.DisplayOpen()) throw Exception("the application is not initialized");
  return p;
}

// Runs what a window event asks for; nothing may unwind into the window system.
template <class Action>
void FromWindowSystem(Action action) noexcept {
  try {
    action();
  } catch (...) {
    // Reporting the handler's exception failed as well: there is no one left to tell.
  }
}

}  // namespace

// ---------------------------------------------------------------- application

TApplication::TApplication() { Application = this; }

TApplication::TApplication(int& argc, char** argv) : argc_(argc), argv_(argv) {
  Application = this;
}

TApplication::~TApplication() {
  // The forms' windows must be gone before the display they belong to closes.
  DestroyForms();
  platform::ThePlatform().CloseDisplay();
  // A later application object may have taken over the pointer, which then must stay.
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  platform::Platform& p = platform::ThePlatform();
  if (p.DisplayOpen()) return;
  // An empty string means the display opened; otherwise the text says what is missing and becomes
  // the exception's message.
  const std::string missing = p.OpenDisplay(argc_, argv_);
  if (!missing.empty()) throw EDisplayUnavailable(missing);
}

std::vector<std::string> TApplication::Arguments() const {
  const platform::Platform& p = platform::ThePlatform();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc_;) {
    // 0 marks a word of the program's own; otherwise it is how many words the option takes, so 2
    // skips an option and its value. The minimum of 1 below keeps the loop moving.
    const int words = p.OptionWords(argv_[i]);
    if (words == 0) arguments.emplace_back(argv_[i]);
    i += std::max(words, 1);
  }
  return arguments;
}

void TApplication::Run() {
  platform::Platform& p = ConnectedPlatform();
  if (TForm* main = MainForm()) main->Show();
  // The flag is not reset on entry: after an earlier Terminate, Run shows the main form and
  // returns without waiting for events.
  while (!terminated_) {
    if (!p.WaitEvents()) terminated_ = true;
  }
}

void TApplication::ProcessMessages() {
  platform::Platform& p = platform::ThePlatform();
  if (!p.DisplayOpen()) return;
  // Sets the same flag as Run's loop, so when a handler pumps events and the backend reports the
  // end, the outer Run stops too.
  if (!p.PumpEvents()) terminated_ = true;
}

// A loop checks the flag after every event it handles, and every caller of
// Terminate is itself an event's handler: nothing needs waking.
void TApplication::Terminate() { terminated_ = true; }

void TApplication::ShowException(const std::exception& e) {
  platform::Platform& p = platform::ThePlatform();
  if (!p.DisplayOpen()) {
    // Nowhere to show a message box.
    std::fprintf(stderr, "%s%s%s\n", Title.c_str(), Title.empty() ? "" : ": ", e.what());
    return;
  }
  TForm* main = MainForm();
  // A hidden main form cannot own the message box, so the box then has no owner.
  platform::Window* owner = main != nullptr && main->Visible() ? main->window_.get() : nullptr;
  p.ShowMessage(owner, Title, e.what());
}

void TApplication::HandleException(TObject* sender, const std::exception& e) {
  if (OnException) {
    OnException(sender, e);
  } else {
    ShowException(e);
  }
}

void TApplication::Dispatch(TObject* sender, const TNotifyEvent& handler) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& e) {
    HandleException(sender, e);
  } catch (...) {
    // OnException takes a std::exception, so anything else thrown is reported as an Exception with
    // a fixed text.
    HandleException(sender, Exception("An unknown error occurred."));
  }
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

// Popping from the back gives the newest-first order, which vector's clear does not promise. The
// main form, at the front, goes last.
void TApplication::DestroyForms() {
  while (!forms_.empty()) forms_.pop_back();
  terminated_ = false;
}

void Sleep(unsigned milliseconds) { platform::ThePlatform().Sleep(milliseconds); }

// ---------------------------------------------------------------- form

class TForm::Events final : public platform::WindowEvents {
 public:
  explicit Events(TForm& form) : form_(form) {}
  void ButtonClicked(std::size_t button) noexcept override {
    // The index is the button's place in the layout, not in tab order. One out of range makes at()
    // throw, and FromWindowSystem swallows that.
    FromWindowSystem([&] { form_.buttons_.at(button)->Click(); });
  }
  void CloseBoxPressed() noexcept override {
    FromWindowSystem([&] { form_.Close(); });
  }

 private:
  TForm& form_;
};

// The order matters: the buttons must exist before their tab order can be worked out, and
// CreateWindow needs that order and the events object. Title and icon are read here once, so later
// changes to the application's do not reach this form through this code.
TForm::TForm(TApplication* owner, const TFormLayout& layout)
    : owner_(owner),
      layout_(layout),
      color_(layout.Color),
      canvas_(*this),
      events_(std::make_unique<Events>(*this)) {
  platform::Platform& p = ConnectedPlatform();
  // Plain new, because TButton's constructor is private and make_unique could not call it.
  for (std::size_t i = 0; i < layout_.Buttons.size(); ++i)
    buttons_.push_back(std::unique_ptr<TButton>(new TButton(*this, layout_.Buttons[i], i)));
  const std::vector<std::size_t> tabOrder = ButtonsInTabOrder();
  const TApplication* application = Reporter();
  const std::string title = application != nullptr ? application->Title : std::string();
  const std::string icon = application != nullptr ? application->Icon : std::string();
  window_ = p.CreateWindow({layout_, tabOrder, title, icon, *events_});
  FillSurface(window_->LockSurface(), color_);
}

// The window goes first: no event may reach a form half destroyed.
TForm::~TForm() { window_.reset(); }

void TForm::SetColor(TColor color) {
  color_ = color;
  // Fills the whole surface, so whatever the canvas had drawn is lost.
  FillSurface(window_->LockSurface(), color);
  window_->Repaint();
}

void TForm::DescribeRegion(Rect region, std::string_view text) {
  // Clipping comes before the comparison, so regions that differ only outside the client area
  // count as unchanged. The described_ flag lets the first call through even when its region and
  // text equal the members' initial values.
  region = Clip(region, ClientWidth(), ClientHeight());
  // A screen reader may speak every change it hears of.
  if (described_ && region == describedRegion_ && text == description_) return;
  window_->DescribeRegion(region, text);
  describedRegion_ = region;
  description_.assign(text);
  described_ = true;
}

TButton* TForm::FindButton(std::string_view name) {
  auto it = std::find_if(buttons_.begin(), buttons_.end(),
                         [&](const auto& button) { return button->Name() == name; });
  return it == buttons_.end() ? nullptr : it->get();
}

std::vector<std::size_t> TForm::ButtonsInTabOrder() const {
  std::vector<std::size_t> order(buttons_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Tab orders 2, 0, 1 give the indices 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return buttons_[a]->TabOrder() < buttons_[b]->TabOrder();
  });
  return order;
}

// The owner comes first, then the global application; with neither the result is null, and Close
// and Click call their handlers directly.
TApplication* TForm::Reporter() const { return owner_ != nullptr ? owner_ : Application; }

void TForm::Show() {
  window_->Show();
  // front() on an empty vector is undefined, so a form without buttons skips the focus.
  if (!buttons_.empty()) buttons_[ButtonsInTabOrder().front()]->SetFocus();
}

bool TForm::Visible() const { return window_->Visible(); }

// Through an application, an exception from OnClose is reported and the closing goes on. Without
// one it leaves Close before the window is hidden.
void TForm::Close() {
  if (TApplication* application = Reporter()) {
    application->Dispatch(this, OnClose);
  } else if (OnClose) {
    OnClose(this);
  }
  if (owner_ != nullptr && owner_->MainForm() == this) {
    owner_->Terminate();
  } else {
    window_->Hide();
  }
}

// ---------------------------------------------------------------- button

TButton::TButton(TForm& form, const TButtonLayout& layout, std::size_t index)
    : form_(form), layout_(layout), index_(index) {}

TButton::~TButton() = default;

void TButton::Click() {
  if (TApplication* application = form_.Reporter()) {
    application->Dispatch(this, OnClick);
  } else if (OnClick) {
    OnClick(this);
  }
}

void TButton::SetFocus() { form_.window_->FocusButton(index_); }

// ---------------------------------------------------------------- canvas

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  platform::Window& window = *form_.window_;
  // Clipping moves the target, so the source offset makes up for it: a bitmap drawn at x = -10 has
  // its target at 0 and is read from column 10.
  const Rect target =
      Clip({x, y, bitmap.Width(), bitmap.Height()}, form_.ClientWidth(), form_.ClientHeight());
  if (!target.Empty()) {
    CopyPixels(bitmap, target.left - x, target.top - y, window.LockSurface(), target);
    window.PutPicture(target);
  }
  // Runs even when clipping left nothing to draw, so observers still count the frame.
  if (OnDraw) OnDraw(&form_);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  platform::Window& window = *form_.window_;
  // Colour is left out of the comparison because it is passed with each drawing call; changing it
  // alone does not set the font again.
  if (!windowFontSet_ || windowFont_.Name != Font.Name || windowFont_.Size != Font.Size) {
    // SetTextFont reports what the system has for this font, and that answer decides whether the
    // framework's own face takes over.
    standIn_ = StandInFaceFor(Font, window.SetTextFont(Font));
    windowFont_ = Font;
    windowFontSet_ = true;
  }
  Rect cell;
  if (standIn_) {
    standIn_->Draw(window.LockSurface(), x, y, text, Font.Color);
    cell = {x, y, standIn_->TextWidth(text), standIn_->TextHeight()};
  } else {
    cell = window.DrawText(x, y, text, Font.Color);
  }
  cell = Clip(cell, form_.ClientWidth(), form_.ClientHeight());
  if (!cell.Empty()) window.PutOnScreen(cell);
}

}  // namespace framework
