// Our small window framework: an application object with its message loop,
// fixed-size forms built from a layout description, push buttons, a canvas to
// draw on outside paint handling, and Sleep. The API is platform-free; each
// backend (qt/, win32/) implements every member declared here.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics.h"

namespace framework {

class TApplication;
class TButton;
class TForm;

// The framework's own failures.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by TApplication::Initialize when there is no screen to open windows on.
class EDisplayUnavailable : public Exception {
 public:
  using Exception::Exception;
};

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

class TFont {
 public:
  TColor Color = clWindowText;
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points at 96 pixels per inch

  // Character cell height in logical pixels.
  int PixelHeight() const { return (Size * 96 + 36) / 72; }
};

// The window's drawing surface. What is drawn is kept, so repaints show it.
class TCanvas {
 public:
  TFont Font;
  // Fired after every Draw; lets observers (tests, benchmarks) count frames.
  TNotifyEvent OnDraw;

  void Draw(int x, int y, const TBitmap& bitmap);
  void TextOut(int x, int y, std::string_view text);

 private:
  friend class TForm;
  explicit TCanvas(TForm& form) : form_(form) {}
  TForm& form_;
};

struct TButtonLayout {
  std::string Name;
  std::string Caption;
  int Left = 0;
  int Top = 0;
  int Width = 75;
  int Height = 25;
  int TabOrder = 0;
};

struct TFormLayout {
  std::string Name;
  std::string Caption;
  int Left = 0;  // screen position of the window's top-left corner
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TColor Color = clBtnFace;
  TFont Font;
  std::vector<TButtonLayout> Buttons;
};

class TButton : public TObject {
 public:
  ~TButton() override;
  TButton(const TButton&) = delete;
  TButton& operator=(const TButton&) = delete;

  TNotifyEvent OnClick;

  const std::string& Name() const { return layout_.Name; }
  const std::string& Caption() const { return layout_.Caption; }
  int Left() const { return layout_.Left; }
  int Top() const { return layout_.Top; }
  int Width() const { return layout_.Width; }
  int Height() const { return layout_.Height; }
  int TabOrder() const { return layout_.TabOrder; }

  // Runs OnClick now, reporting an exception as a real click would.
  void Click();
  // Queues a click as the window system would deliver one; it is handled by
  // the next ProcessMessages (or the running message loop). Safe to call from
  // any thread, as a user's clicks arrive whatever the program is doing.
  void PostClick();
  // The width the caption needs in the button's font, in logical pixels.
  int CaptionTextWidth() const;
  bool Focused() const;
  void SetFocus();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class TForm;
  TButton(TForm& form, const TButtonLayout& layout);
  TForm& form_;
  TButtonLayout layout_;
  std::unique_ptr<Impl> impl_;
};

class TForm : public TObject {
 public:
  TForm(TApplication* owner, const TFormLayout& layout);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Fired when the window is closed, by Close or by the title bar's close box.
  TNotifyEvent OnClose;

  const std::string& Name() const { return layout_.Name; }
  const std::string& Caption() const { return layout_.Caption; }
  int Left() const { return layout_.Left; }
  int Top() const { return layout_.Top; }
  int ClientWidth() const { return layout_.ClientWidth; }
  int ClientHeight() const { return layout_.ClientHeight; }

  TCanvas* Canvas() { return &canvas_; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // The buttons the layout describes, by name; nullptr for an unknown name.
  TButton* FindButton(std::string_view name);
  const std::vector<std::unique_ptr<TButton>>& Buttons() const { return buttons_; }

  void Show();
  bool Visible() const;
  // Closes the window; closing the main form terminates the application.
  void Close();
  // Queues a press of the title bar's close box; safe from any thread.
  void PostCloseBox();

  // The client area as it is shown (background, picture, text and buttons),
  // 24-bit, one pixel per logical pixel.
  TBitmap ClientImage();
  // True when the window has a minimize or maximize box or can be resized.
  bool Resizable() const;
  bool HasMinimizeBox() const;
  bool HasMaximizeBox() const;

  struct Impl;
  Impl& impl() { return *impl_; }
  TApplication* Owner() const { return owner_; }

 private:
  // Indices into Buttons() in tab order; equal orders keep the layout's order.
  std::vector<std::size_t> ButtonsInTabOrder() const;

  TApplication* owner_;
  TFormLayout layout_;
  TColor color_;
  TCanvas canvas_;
  std::vector<std::unique_ptr<TButton>> buttons_;
  std::unique_ptr<Impl> impl_;
};

class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Reports exceptions escaping event handlers; ShowException when unset.
  TExceptionEvent OnException;

  // Connects to the window system; throws EDisplayUnavailable without one.
  void Initialize();
  // Creates a form owned by the application; the first becomes the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>(this);
    reference = form.get();
    Adopt(std::move(form));
  }
  // Shows the main form and dispatches events until Terminate.
  void Run();
  // Dispatches every queued event, paints included, and returns.
  void ProcessMessages();
  // Marks the application as terminating; Run returns once it is in control.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Clears a previous Terminate, so a test can run the loop again.
  void ResetTerminated() { terminated_ = false; }

  // The standard message box for an exception.
  void ShowException(const std::exception& e);
  // Where handler exceptions go: OnException if set, else ShowException.
  void HandleException(TObject* sender, const std::exception& e);
  // Runs a handler the way the event dispatch does: nothing escapes it.
  void Dispatch(TObject* sender, const TNotifyEvent& handler);

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  // Destroys the forms the application owns, newest first.
  void DestroyForms();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void Adopt(std::unique_ptr<TForm> form);

  bool terminated_ = false;
  std::vector<std::unique_ptr<TForm>> forms_;
  std::unique_ptr<Impl> impl_;
};

// The process's one application object, set while one exists.
extern TApplication* Application;

// Suspends the calling thread; the only pacing the program uses.
void Sleep(unsigned milliseconds);

}  // namespace framework
