// How the page hands the program an event (page_event.h): one int, the
// window's id in the high bits and what happened in the low ones, offset by
// one so that no event is 0. The numbers are page_event.h's, in its order; a
// test (tests/web/page_event.mjs) holds the two to each other.

mergeInto(LibraryManager.library, {
  $FwEvent: {
    None: 0,
    WindowShift: 16,
    WhatMask: 0xffff,
    WhatBias: 1,
    CloseBox: -1,

    encode: function(window, what) {
      return (window << FwEvent.WindowShift) | (what + FwEvent.WhatBias);
    },
  },
});
