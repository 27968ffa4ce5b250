// A form as the program describes it: its fonts, size, colour and push
// buttons. Both the framework's API (forms.h) and the backends' primitives
// (platform.h) are built from these plain values.
#pragma once

#include <string>
#include <vector>

#include "framework/graphics.h"

namespace framework {

class TFont {
 public:
  TColor Color = clWindowText;
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points at 96 pixels per inch

  // Character cell height in logical pixels.
  int PixelHeight() const { return (Size * 96 + 36) / 72; }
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

}  // namespace framework
