// The main window: a black picture area and the Start, EXIT, Step and Show
// Pattern buttons that drive the drop animation and the pattern sheet.
#pragma once

#include <optional>

#include "core/drop_run.h"
#include "core/pattern_sheet.h"
#include "framework/forms.h"

class TForm1 : public framework::TForm {
 public:
  explicit TForm1(framework::TApplication* Owner);
  ~TForm1() override;

  framework::TButton* Button1;  // Start
  framework::TButton* Button2;  // EXIT
  framework::TButton* Button3;  // Step
  framework::TButton* Button4;  // Show Pattern

  void Button1Click(framework::TObject* Sender);
  void Button2Click(framework::TObject* Sender);
  void Button3Click(framework::TObject* Sender);
  void Button4Click(framework::TObject* Sender);

  // The window layout as designed (app/layout.h), with the form's name, caption and font.
  static const framework::TFormLayout& Layout();

 private:
  // Hands the core the window operations it draws and paces through.
  class CanvasWindow : public tumbrix::Window {
   public:
    explicit CanvasWindow(TForm1& form) : form_(form) {}
    void Present() override;
    void PresentSheet() override;
    void ProcessPendingEvents() override;
    void Sleep(unsigned ms) override;
    void SetFontColor(framework::TColor color) override;
    void SetFontName(std::string_view name) override;
    void SetFontSize(int points) override;
    void TextOut(framework::TPoint at, std::string_view text) override;
    void RunStateChanged(tumbrix::RunState state, int shown) override;

   private:
    TForm1& form_;
  };
  CanvasWindow window_{*this};

  // Says what the picture shows to assistive technology, from what follows.
  void DescribePicture();
  // The latest run's state, after `shown_` of its frames; none before the first.
  std::optional<tumbrix::RunState> run_;
  int shown_ = 0;
  // The sheet covers the picture until a run's next frame.
  bool sheetOnTop_ = false;
};

extern TForm1* Form1;

// The unit's state, for tests and tools that look at what the window drew.
const tumbrix::CoreState& TumbrixState();
