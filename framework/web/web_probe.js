// What tests ask of a window in the page (web_probe.cpp), for the test
// probe's library alone: the page users get links none of it. It posts events
// through FwWeb (web_window.js), as the page's own buttons do, and asks the
// page's side (web_page.js) what only the document knows, wherever the
// program runs.

mergeInto(LibraryManager.library, {
  // The page's answers, given by the page's side where this is linked: what
  // the probe asks is told as ['probe', question, arguments...], which the
  // page's side answers as it answers a message's dismissal.
  $FwProbe__deps: ['$FwPage'],
  $FwProbe__postset: 'FwProbe.install();',
  $FwProbe: {
    questions: {
      focused: function(id, index) {
        return document.activeElement === FwPage.windows[id].buttons[index] ? 1 : 0;
      },
      // The caption's width in the font the button shows it in.
      captionWidth: function(id, index) {
        var button = FwPage.windows[id].buttons[index];
        var measure = document.createElement('canvas').getContext('2d');
        measure.font = getComputedStyle(button).font;
        return Math.ceil(measure.measureText(button.textContent).width);
      },
    },
    install: function() {
      var receive = FwPage.receive;
      FwPage.receive = function(m) {
        if (m[0] !== 'probe') return receive(m);
        FwPage.reply([FwMessage.Answer, FwProbe.questions[m[1]].apply(null, m.slice(2))]);
      };
    },
  },

  fw_web_post__deps: ['$FwWeb'],
  fw_web_post: function(id, what) { FwWeb.post(id, what); },

  fw_web_focused__deps: ['$FwWeb', '$FwProbe'],
  fw_web_focused: function(id, index) {
    return FwWeb.ask(['probe', 'focused', id, index]);
  },

  fw_web_caption_width__deps: ['$FwWeb', '$FwProbe'],
  fw_web_caption_width: function(id, index) {
    return FwWeb.ask(['probe', 'captionWidth', id, index]);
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
