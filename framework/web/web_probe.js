// What tests ask of a window in the page (web_probe.cpp), for the test
// probe's library alone: the page users get links none of it. It posts events
// through FwWeb (web_window.js), as the page's own buttons do, and asks the
// page's side (web_page.js) what only the document knows, wherever the
// program runs.

mergeInto(LibraryManager.library, {
  // The page's answers, added to the page's side where this is linked.
  $FwProbe__deps: ['$FwPage'],
  $FwProbe__postset: 'FwProbe.install();',
  $FwProbe: {
    install: function() {
      FwPage.queries.focused = function(id, index) {
        return document.activeElement === FwPage.windows[id].buttons[index] ? 1 : 0;
      };
      // The caption's width in the font the button shows it in.
      FwPage.queries.captionWidth = function(id, index) {
        var button = FwPage.windows[id].buttons[index];
        var measure = document.createElement('canvas').getContext('2d');
        measure.font = getComputedStyle(button).font;
        return Math.ceil(measure.measureText(button.textContent).width);
      };
    },
  },

  fw_web_post__deps: ['$FwWeb'],
  fw_web_post: function(id, what) { FwWeb.post(id, what); },

  fw_web_focused__deps: ['$FwWeb', '$FwProbe'],
  fw_web_focused: function(id, index) {
    return FwWeb.ask([FwMessage.Ask, 'focused', id, index]);
  },

  fw_web_caption_width__deps: ['$FwWeb', '$FwProbe'],
  fw_web_caption_width: function(id, index) {
    return FwWeb.ask([FwMessage.Ask, 'captionWidth', id, index]);
  },
});
