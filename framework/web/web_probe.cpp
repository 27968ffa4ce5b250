// What tests ask of a window in the page (window_probe.h).
#include "framework/pixels.h"
#include "framework/platform.h"
#include "framework/web/page_event.h"
#include "framework/web/web_page.h"
#include "framework/window_probe.h"

// The page's side of the probe, in web_probe.js.
extern "C" {
// Queues a click of a button (its index) or the close box (page_event::CloseBox).
void fw_web_post(int window, int what);
int fw_web_focused(int window, int button);
int fw_web_caption_width(int window, int button);
// Queues an event for no window, which ends a wait and is then dropped: now,
// or after a time (a timer that fw_web_cancel_empty stops).
void fw_web_post_empty();
int fw_web_post_empty_after(int milliseconds);
void fw_web_cancel_empty(int timer);
}

namespace framework::platform {

namespace {

class WebProbe final : public WindowProbe {
 public:
  explicit WebProbe(Window& window) : window_(window), id_(WebWindowId(window)) {}

  // The page is the window: the browser gives it no frame of its own.
  std::optional<Traits> GetTraits() const override { return std::nullopt; }

  // The surface the page shows; the HTML buttons over it are not in it.
  TBitmap Snapshot() override { return BitmapOf(window_.LockSurface()); }

  void PostClick(std::size_t button) override { fw_web_post(id_, static_cast<int>(button)); }
  void PostCloseBox() override { fw_web_post(id_, page_event::CloseBox); }

  int CaptionTextWidth(std::size_t button) const override {
    return fw_web_caption_width(id_, static_cast<int>(button));
  }

  bool ButtonFocused(std::size_t button) const override {
    return fw_web_focused(id_, static_cast<int>(button)) != 0;
  }

 private:
  Window& window_;
  int id_;
};

}  // namespace

std::unique_ptr<WindowProbe> ProbeOf(Window& window, const WindowDesign&) {
  return std::make_unique<WebProbe>(window);
}

void WaitForEvent(std::chrono::milliseconds bound) {
  // The page's own wait hands the browser its turn until an event is queued;
  // the bound queues one of its own.
  const int timer = fw_web_post_empty_after(static_cast<int>(bound.count()));
  BackendPlatform().WaitEvents();
  fw_web_cancel_empty(timer);
}

void PostEmptyEvent() { fw_web_post_empty(); }

}  // namespace framework::platform
