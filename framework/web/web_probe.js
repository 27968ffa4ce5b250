// What tests ask of a window in the page (web_probe.cpp), for the test
// probe's library alone: the page users get links none of it. It reads the
// windows and posts events through FwWeb (web_window.js), as the page's own
// buttons do.

mergeInto(LibraryManager.library, {
  fw_web_post__deps: ['$FwWeb'],
  fw_web_post: function(id, what) { FwWeb.post(id, what); },

  fw_web_focused__deps: ['$FwWeb'],
  fw_web_focused: function(id, index) {
    return document.activeElement === FwWeb.windows[id].buttons[index] ? 1 : 0;
  },

  // The caption's width in the font the button shows it in.
  fw_web_caption_width__deps: ['$FwWeb'],
  fw_web_caption_width: function(id, index) {
    var button = FwWeb.windows[id].buttons[index];
    var measure = document.createElement('canvas').getContext('2d');
    measure.font = getComputedStyle(button).font;
    return Math.ceil(measure.measureText(button.textContent).width);
  },

  // Window 0 is none (ids start at 1): its event wakes the program's wait,
  // and the program drops it as one for a window already gone.
  fw_web_post_empty__deps: ['$FwWeb'],
  fw_web_post_empty: function() { FwWeb.post(0, 0); },

  fw_web_post_empty_after__deps: ['$FwWeb'],
  fw_web_post_empty_after: function(milliseconds) {
    return setTimeout(function() { FwWeb.post(0, 0); }, Math.max(milliseconds, 0));
  },

  fw_web_cancel_empty: function(timer) { clearTimeout(timer); },
});
