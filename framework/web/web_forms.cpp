// The framework's primitives in a web page. The page is the window: a title
// bar with the caption and a close box above the client area, a canvas the
// size of the client area that shows the retained surface, and the buttons as
// real HTML buttons over it, so the browser gives them focus, Tab, Space,
// Enter and accessible names; a described region is a status over the canvas
// that screen readers read out as it changes. The program's side of that is
// web_window.js, which tells the page's (web_page.js) what to show; the
// program runs in a worker where the browser allows (web_start.js).
//
// The run loop blocks as on the desktop: the program is built with Asyncify,
// so Sleep and an empty WaitEvents hand the browser its turn and come back.
// Browser events only ever go into a queue that PumpEvents and WaitEvents
// drain, so handlers run where the framework expects them, from inside the
// loop. Input is posted from the program's thread, the page's or the worker's.
//
// What is put on the screen reaches the canvas at the display's pace: at the
// next animation frame, the latest picture only, converted then (web_window.js).

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/pixels.h"
#include "framework/platform.h"
#include "framework/web/page_event.h"
#include "framework/web/web_page.h"

namespace framework::platform {

namespace {

class WebWindow;
// The windows the page shows, by the id the page gave them.
std::map<int, WebWindow*> windows;

class WebWindow final : public Window {
 public:
  explicit WebWindow(const WindowDesign& design)
      : events_(design.events),
        width_(design.layout.ClientWidth),
        height_(design.layout.ClientHeight),
        pixels_(Pitch() * static_cast<std::size_t>(height_)) {
    const std::string caption(design.layout.Caption);
    const std::string title(design.title);
    const std::string icon(design.icon);
    // The page is the program's window on the desktop: the tab shows who the program is.
    fw_web_name_page(title.c_str(), icon.c_str());
    id_ = fw_web_create_window(caption.c_str(), width_, height_, icon.c_str());
    windows[id_] = this;
    // The buttons go into the page in tab order, which is the order Tab follows.
    // The layout's face where the system has it, else narrow faces of its kind.
    const std::string font =
        std::to_string(design.layout.Font.Size) + "pt \"" + design.layout.Font.Name +
        "\", Tahoma, Arial, \"Liberation Sans\", \"DejaVu Sans Condensed\", sans-serif";
    for (std::size_t i : design.tabOrder) {
      const TButtonLayout& b = design.layout.Buttons[i];
      fw_web_add_button(id_, static_cast<int>(i), b.Caption.c_str(), b.Left, b.Top, b.Width,
                        b.Height, font.c_str());
    }
  }

  ~WebWindow() override {
    windows.erase(id_);
    fw_web_destroy_window(id_);
  }

  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  WindowEvents& Events() { return events_; }
  int Id() const { return id_; }

  void Show() override {
    fw_web_show(id_, 1);
    Repaint();
  }
  void Hide() override { fw_web_show(id_, 0); }
  bool Visible() const override { return fw_web_visible(id_) != 0; }
  void FocusButton(std::size_t button) override { fw_web_focus(id_, static_cast<int>(button)); }

  Surface LockSurface() override {
    return {pixels_.data(), Pitch(), PixelLayout::Bgr24, width_, height_};
  }

  void PutOnScreen(Rect r) override {
    fw_web_put(id_, pixels_.data(), static_cast<int>(Pitch()), r.left, r.top, r.width, r.height);
  }

  void Repaint() override { PutOnScreen({0, 0, width_, height_}); }

  // Canvas text would be smoothed: the framework draws every font itself.
  SystemFace SetTextFont(const TFont&) override { return SystemFace::None; }
  Rect DrawText(int, int, std::string_view, TColor) override { return {}; }

  void DescribeRegion(Rect r, std::string_view text) override {
    fw_web_describe(id_, r.left, r.top, r.width, r.height, text.data(),
                    static_cast<int>(text.size()));
  }

 private:
  std::size_t Pitch() const { return static_cast<std::size_t>(width_) * 3; }

  WindowEvents& events_;
  int id_ = 0;
  int width_;
  int height_;
  // The retained surface, in the bitmaps' own rows, so that drawing a
  // bitmap is a copy: the program may draw many more frames than the display
  // shows, and only those shown are converted into the canvas's order
  // (web_window.js).
  std::vector<std::uint8_t> pixels_;
};

// Hands one queued event to its window; false when there was none.
bool DeliverOne() {
  const std::optional<page_event::PageEvent> event = page_event::Decode(fw_web_next_event());
  if (!event) return false;
  auto it = windows.find(event->window);
  // A window closed since the event was queued.
  if (it == windows.end()) return true;
  if (event->IsCloseBox()) {
    it->second->Events().CloseBoxPressed();
  } else {
    it->second->Events().ButtonClicked(event->Button());
  }
  return true;
}

class WebPlatform final : public Platform {
 public:
  // A page always has its document, and no command line.
  std::string OpenDisplay(int&, char**) override {
    open_ = true;
    return "";
  }
  int OptionWords(std::string_view) const override { return 0; }
  bool DisplayOpen() const override { return open_; }
  void CloseDisplay() override { open_ = false; }

  std::unique_ptr<Window> CreateWindow(const WindowDesign& design) override {
    return std::make_unique<WebWindow>(design);
  }

  bool PumpEvents() override {
    while (DeliverOne()) {
    }
    return true;
  }

  bool WaitEvents() override {
    while (!DeliverOne()) fw_web_wait_event();
    return true;
  }

  void Sleep(unsigned milliseconds) override { fw_web_sleep(milliseconds); }

  void ShowMessage(Window*, std::string_view title, std::string_view text) override {
    fw_web_message(std::string(title).c_str(), std::string(text).c_str());
  }

 private:
  bool open_ = false;
};

}  // namespace

int WebWindowId(const Window& window) { return static_cast<const WebWindow&>(window).Id(); }

Platform& BackendPlatform() {
  static WebPlatform platform;
  return platform;
}

}  // namespace framework::platform
