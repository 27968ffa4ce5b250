// Our small window framework: an application object with its message loop,
// fixed-size forms built from a layout description, push buttons, a canvas to
// draw on outside paint handling, and Sleep. All of it is implemented once,
// in forms.cpp, on the few primitives a backend supplies (platform.h).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bitmap_face.h"
#include "framework/exception.h"
#include "framework/graphics.h"
#include "framework/layout.h"
#include "framework/surface.h"

namespace framework {

namespace platform {
class Window;
}

class TApplication;
class TButton;
class TForm;

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

// The window's drawing surface. What is drawn is kept, so repaints show it.
class TCanvas {
 public:
  TFont Font;
  // Fired after every Draw, with the form as sender; lets observers (tests,
  // benchmarks) count frames. What it throws leaves Draw.
  TNotifyEvent OnDraw;

  void Draw(int x, int y, const TBitmap& bitmap);
  void TextOut(int x, int y, std::string_view text);

 private:
  friend class TForm;
  explicit TCanvas(TForm& form) : form_(form) {}
  TForm& form_;
  // The font the window draws text with, made again only when Font changes,
  // and the face the framework draws in instead, if any.
  TFont windowFont_;
  bool windowFontSet_ = false;
  std::optional<BitmapFace> standIn_;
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
  // The form the button is on.
  TForm* Parent() const { return &form_; }

  // Runs OnClick now, reporting an exception as a real click would.
  void Click();
  void SetFocus();

 private:
  friend class TForm;
  TButton(TForm& form, const TButtonLayout& layout, std::size_t index);
  TForm& form_;
  TButtonLayout layout_;
  std::size_t index_;  // in the layout's Buttons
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

  // Tells screen readers and other assistive technology what a region of
  // the client area shows, such as a picture the program draws itself, which
  // is only pixels to them. A form describes one region; the window system
  // hears of it only when the region or its text changes.
  void DescribeRegion(Rect region, std::string_view text);
  const std::string& RegionDescription() const { return description_; }

  // The buttons the layout describes, by name; nullptr for an unknown name.
  TButton* FindButton(std::string_view name);
  const std::vector<std::unique_ptr<TButton>>& Buttons() const { return buttons_; }

  // Shows the window with the focus on the first button in tab order.
  void Show();
  bool Visible() const;
  // Closes the window: OnClose, then, on the main form, the application
  // terminates (the window stays up until its loop sees that); any other
  // form is hidden. The title bar's close box closes the same way.
  void Close();

  TApplication* Owner() const { return owner_; }

 private:
  friend class TApplication;
  friend class TCanvas;
  friend class TButton;
  class Events;

  // Indices into Buttons() in tab order; equal orders keep the layout's order.
  std::vector<std::size_t> ButtonsInTabOrder() const;
  // The application that reports this form's handler exceptions, if any.
  TApplication* Reporter() const;

  TApplication* owner_;
  TFormLayout layout_;
  TColor color_;
  TCanvas canvas_;
  Rect describedRegion_;
  std::string description_;
  bool described_ = false;
  std::vector<std::unique_ptr<TButton>> buttons_;
  std::unique_ptr<Events> events_;
  std::unique_ptr<platform::Window> window_;
};

class TApplication : public TObject {
 public:
  TApplication();
  // With the process's command line: the window system takes its own options
  // out of it when it connects. Both must outlive the application.
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Who the program is, as the window system shows it. Title heads the
  // standard message box and titles a web page; Icon names the icon the
  // program carries (a Windows ICON resource of that name, the toolkit
  // resources under /icons/NAME, or NAME.png beside a web page). Both are
  // given to every form created after they are set.
  std::string Title;
  std::string Icon;

  // Reports exceptions escaping event handlers; ShowException when unset.
  TExceptionEvent OnException;

  // The command line's words after the program's name, less the window
  // system's own options: the program's to read, with or without a display.
  std::vector<std::string> Arguments() const;

  // Connects to the window system; throws EDisplayUnavailable, saying what
  // is missing, when there is none.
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

  // The standard message box for an exception.
  void ShowException(const std::exception& e);
  // Where handler exceptions go: OnException if set, else ShowException.
  void HandleException(TObject* sender, const std::exception& e);
  // Runs a handler the way the event dispatch does: nothing escapes it.
  void Dispatch(TObject* sender, const TNotifyEvent& handler);

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  // Destroys the forms the application owns, newest first. The application
  // is then as before its first form: a Terminate is forgotten, and the next
  // form created becomes the main form, which Run runs again.
  void DestroyForms();

 private:
  void Adopt(std::unique_ptr<TForm> form);

  bool terminated_ = false;
  std::vector<std::unique_ptr<TForm>> forms_;
  // An application made without a command line has an empty one.
  int noArgc_ = 0;
  char* noArgv_[1] = {nullptr};
  int& argc_ = noArgc_;
  char** argv_ = noArgv_;
};

// The process's one application object, set while one exists.
extern TApplication* Application;

// Suspends the calling thread; the only pacing the program uses.
void Sleep(unsigned milliseconds);

}  // namespace framework
