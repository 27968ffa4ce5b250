// What the core needs from the window it draws in, like a game engine's
// platform layer: the picture, the event queue, pacing, and text.
#pragma once

#include <string_view>

#include "framework/graphics.h"

namespace tumbrix {

// How a run stands, as its user would say it.
enum class RunState { Running, Paused, Ended };

class Window {
 public:
  virtual ~Window() = default;
  // Draws FrameBitmap, a frame of a run, at PictureOrigin.
  virtual void Present() = 0;
  // Draws FrameBitmap, which holds the pattern sheet, at PictureOrigin: the
  // picture shows the sheet until the next Present.
  virtual void PresentSheet() = 0;
  // Dispatches every queued window event; button handlers run in here.
  virtual void ProcessPendingEvents() = 0;
  virtual void Sleep(unsigned ms) = 0;
  virtual void SetFontColor(framework::TColor color) = 0;
  virtual void SetFontName(std::string_view name) = 0;
  virtual void SetFontSize(int points) = 0;
  // Draws text with its top-left corner at a client point.
  virtual void TextOut(framework::TPoint at, std::string_view text) = 0;
  // A run began, paused, went on at full speed or ended, with `shown` of its
  // frames shown so far; each single step while paused pauses anew. Never
  // just because a frame was shown.
  virtual void RunStateChanged(RunState state, int shown) = 0;
};

}  // namespace tumbrix
