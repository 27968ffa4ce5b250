#include "app/TumbrixUnit.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "app/layout.h"

using framework::TButton;
using framework::TObject;

// The unit's module-level state, in the order the window's life depends on.
TForm1* Form1 = nullptr;
static framework::TBitmap* FrameBitmap = nullptr;
static std::uint8_t* TumbrixPtn[8] = {};
static std::uint8_t* Ptn[10] = {};
static std::uint8_t* RowMap = nullptr;
static bool Running = false;
static bool StepFlag = false;
static bool StopFlag = false;

static const tumbrix::CoreState State{FrameBitmap, TumbrixPtn, Ptn,     RowMap,
                                      Running,     StepFlag,   StopFlag};

const tumbrix::CoreState& TumbrixState() { return State; }

namespace {

// Each designed button's field on the form and its click handler, in the
// order of the design's own table (app/layout.h), which names them.
struct ButtonWiring {
  TButton* TForm1::*field;
  void (TForm1::*handler)(TObject*);
};

constexpr ButtonWiring ButtonWirings[] = {
    {&TForm1::Button1, &TForm1::Button1Click},
    {&TForm1::Button3, &TForm1::Button3Click},
    {&TForm1::Button2, &TForm1::Button2Click},
    {&TForm1::Button4, &TForm1::Button4Click},
};
static_assert(std::size(ButtonWirings) == std::size(tumbrix::design::Buttons),
              "a handler for every designed button");

framework::TFormLayout MakeLayout() {
  framework::TFormLayout layout;
  layout.Name = "Form1";
  layout.Caption = "Tumbrix - by the Tumbrix developers";
  layout.Left = tumbrix::design::FormLeft;
  layout.Top = tumbrix::design::FormTop;
  layout.ClientWidth = tumbrix::design::ClientWidth;
  layout.ClientHeight = tumbrix::design::ClientHeight;
  layout.Color = framework::clBtnFace;
  layout.Font.Name = "MS Sans Serif";
  layout.Font.Size = 8;
  layout.Font.Color = framework::clWindowText;
  for (const tumbrix::design::ButtonPlace& place : tumbrix::design::Buttons) {
    framework::TButtonLayout button;
    button.Name = place.name;
    button.Caption = place.caption;
    button.Left = tumbrix::design::ButtonLeft;
    button.Top = place.top;
    button.Width = tumbrix::design::ButtonWidth;
    button.Height = tumbrix::design::ButtonHeight;
    button.TabOrder = place.tabOrder;
    layout.Buttons.push_back(button);
  }
  return layout;
}

}  // namespace

const framework::TFormLayout& TForm1::Layout() {
  static const framework::TFormLayout layout = MakeLayout();
  return layout;
}

TForm1::TForm1(framework::TApplication* Owner) : TForm(Owner, Layout()) {
  for (std::size_t i = 0; i < std::size(ButtonWirings); ++i) {
    const ButtonWiring& wiring = ButtonWirings[i];
    const char* name = tumbrix::design::Buttons[i].name;
    TButton* button = FindButton(name);
    // Only a layout that lost a button could get here: said at start-up, not
    // found later as a crash on the first click.
    if (button == nullptr)
      throw framework::Exception(std::string("The window has no button named ") + name + ".");
    this->*wiring.field = button;
    button->OnClick = [this, handler = wiring.handler](TObject* sender) {
      (this->*handler)(sender);
    };
  }
  // The close box stops a run as EXIT does, instead of animating on to its end.
  OnClose = [](TObject*) { tumbrix::RequestStop(State); };

  try {
    tumbrix::BuildBank(State);
  } catch (...) {
    tumbrix::ReleaseBank(State);
    throw;
  }
  SetColor(framework::clBlack);
  Running = false;
  DescribePicture();
}

TForm1::~TForm1() {
  tumbrix::ReleaseBank(State);
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::Button1Click(TObject*) { tumbrix::Run(State, window_); }

void TForm1::Button2Click(TObject*) {
  tumbrix::RequestStop(State);
  Close();
}

void TForm1::Button3Click(TObject*) { tumbrix::ToggleStep(State); }

void TForm1::Button4Click(TObject*) { tumbrix::ShowSheet(State, window_); }

// Short, and the same for as long as the picture's state lasts: a screen
// reader speaks each change.
void TForm1::DescribePicture() {
  const char* text = "Idle";
  char onFrame[48];
  if (sheetOnTop_) {
    text = "Pattern sheet";
  } else if (run_ == tumbrix::RunState::Running) {
    text = "Running";
  } else if (run_) {
    std::snprintf(onFrame, sizeof onFrame, "%s on frame %d of %d",
                  run_ == tumbrix::RunState::Paused ? "Paused" : "Ended", shown_,
                  tumbrix::FramesPerRun);
    text = onFrame;
  }
  DescribeRegion({tumbrix::PictureOrigin.x, tumbrix::PictureOrigin.y, tumbrix::PictureWidth,
                  tumbrix::PictureHeight},
                 text);
}

void TForm1::CanvasWindow::Present() {
  form_.Canvas()->Draw(tumbrix::PictureOrigin.x, tumbrix::PictureOrigin.y, *FrameBitmap);
  if (form_.sheetOnTop_) {
    form_.sheetOnTop_ = false;
    // After a single step the run says at once whether it paused again.
    if (form_.run_ == tumbrix::RunState::Running) form_.DescribePicture();
  }
}

void TForm1::CanvasWindow::PresentSheet() {
  form_.Canvas()->Draw(tumbrix::PictureOrigin.x, tumbrix::PictureOrigin.y, *FrameBitmap);
  form_.sheetOnTop_ = true;
  form_.DescribePicture();
}

void TForm1::CanvasWindow::RunStateChanged(tumbrix::RunState state, int shown) {
  form_.run_ = state;
  form_.shown_ = shown;
  form_.DescribePicture();
}

void TForm1::CanvasWindow::ProcessPendingEvents() {
  if (form_.Owner() != nullptr) form_.Owner()->ProcessMessages();
}

void TForm1::CanvasWindow::Sleep(unsigned ms) { framework::Sleep(ms); }

void TForm1::CanvasWindow::SetFontColor(framework::TColor color) {
  form_.Canvas()->Font.Color = color;
}

void TForm1::CanvasWindow::SetFontName(std::string_view name) {
  form_.Canvas()->Font.Name = std::string(name);
}

void TForm1::CanvasWindow::SetFontSize(int points) { form_.Canvas()->Font.Size = points; }

void TForm1::CanvasWindow::TextOut(framework::TPoint at, std::string_view text) {
  form_.Canvas()->TextOut(at.x, at.y, text);
}
