// The page's events as the program takes them: every event the page can
// post comes back as it went in, at the edges of what a code holds, and the
// page's own codes (page_event.js) read as the events they were made from.
#include "framework/web/page_event.h"

#include <gtest/gtest.h>

#include <string>

namespace framework::page_event {
namespace {

std::string Named(PageEvent e) {
  return "window " + std::to_string(e.window) +
         (e.IsCloseBox() ? ", close box" : ", button " + std::to_string(e.what));
}

TEST(PageEventTest, NoEventIsZero) { EXPECT_EQ(Decode(None), std::nullopt); }

TEST(PageEventTest, CodesAreThePagesAndComeBackAsTheyWentIn) {
  struct Case {
    PageEvent event;
    int code;  // as page_event.js encodes it
  };
  const Case cases[] = {
      {{1, CloseBox}, 0x10000},
      {{1, 0}, 0x10001},
      {{1, 3}, 0x10004},
      {{2, CloseBox}, 0x20000},
      {{2, 1}, 0x20002},
      {{MaxWindow, CloseBox}, 0x7fff0000},
      {{MaxWindow, MaxButton}, 0x7fffffff},
      {{1, MaxButton}, 0x1ffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Named(c.event));
    ASSERT_TRUE(Encodable(c.event));
    EXPECT_EQ(Encode(c.event), c.code);
    EXPECT_NE(c.code, None);
    EXPECT_EQ(Decode(c.code), c.event);
  }
}

TEST(PageEventTest, WhatACodeCannotHoldIsNotEncodable) {
  const PageEvent cases[] = {
      {0, 0}, {-1, 0}, {MaxWindow + 1, 0}, {1, CloseBox - 1}, {1, MaxButton + 1},
  };
  for (const PageEvent& e : cases) EXPECT_FALSE(Encodable(e)) << Named(e);
}

TEST(PageEventTest, TheCloseBoxIsNoButton) {
  EXPECT_TRUE(PageEvent({1, CloseBox}).IsCloseBox());
  for (int button = 0; button < 4; ++button) {
    const PageEvent e{1, button};
    EXPECT_FALSE(e.IsCloseBox()) << Named(e);
    EXPECT_EQ(e.Button(), static_cast<std::size_t>(button)) << Named(e);
  }
}

}  // namespace
}  // namespace framework::page_event
