// How the page hands the program an event: one int, the window's id in the
// high bits and what happened in the low ones, offset by one so that no event
// is 0. What happened is a button's index, or the close box. The page's side
// is page_event.js; both hold the same numbers, in the same order, and a
// test (tests/web/page_event.mjs) holds each to the other. Plain C++, so
// that it is tested without a browser.
#pragma once

#include <cstddef>
#include <optional>

namespace framework::page_event {

// The numbers of the code, as page_event.js has them.
constexpr int None = 0;
constexpr int WindowShift = 16;
constexpr int WhatMask = 0xffff;
constexpr int WhatBias = 1;
constexpr int CloseBox = -1;

// The largest window id and button index a code holds.
constexpr int MaxWindow = 0x7fff;
constexpr int MaxButton = WhatMask - WhatBias;

struct PageEvent {
  int window = 0;
  // A button's index, or CloseBox.
  int what = 0;

  bool IsCloseBox() const { return what == CloseBox; }
  std::size_t Button() const { return static_cast<std::size_t>(what); }
  friend bool operator==(const PageEvent&, const PageEvent&) = default;
};

constexpr bool Encodable(PageEvent e) {
  return e.window > 0 && e.window <= MaxWindow && e.what >= CloseBox && e.what <= MaxButton;
}

// For an encodable event only.
constexpr int Encode(PageEvent e) { return (e.window << WindowShift) | (e.what + WhatBias); }

// The event a code stands for; nullopt for None.
constexpr std::optional<PageEvent> Decode(int code) {
  if (code == None) return std::nullopt;
  return PageEvent{code >> WindowShift, (code & WhatMask) - WhatBias};
}

}  // namespace framework::page_event
