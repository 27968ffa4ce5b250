// The page's side of the web backend, in web_window.js, as the C++ side
// calls it.
#pragma once

#include <cstdint>

#include "framework/platform.h"

extern "C" {
// Gives the page the program's title and icon.
void fw_web_name_page(const char* title, const char* icon);
int fw_web_create_window(const char* caption, int width, int height, const char* icon);
void fw_web_add_button(int window, int index, const char* caption, int left, int top, int width,
                       int height, const char* font);
void fw_web_destroy_window(int window);
void fw_web_show(int window, int visible);
int fw_web_visible(int window);
void fw_web_focus(int window, int button);
void fw_web_put(int window, const std::uint8_t* bits, int pitch, int left, int top, int width,
                int height);
// Says what a region of the client area shows, `length` bytes of UTF-8.
void fw_web_describe(int window, int left, int top, int width, int height, const char* text,
                     int length);
// The next queued event, encoded as page_event.h says; page_event::None when none.
int fw_web_next_event();
// Suspends until an event is queued.
void fw_web_wait_event();
// Suspends for `milliseconds`, as the browser's timers go.
void fw_web_sleep(unsigned milliseconds);
// A modal message in the page; suspends until it is dismissed.
void fw_web_message(const char* title, const char* text);
}

namespace framework::platform {

// The id the page gave a window of this backend.
int WebWindowId(const Window& window);

}  // namespace framework::platform
