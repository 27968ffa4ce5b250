// What the page tells the tests that wait on it, in a test build of the page
// alone (the page's folder the tests serve): Module.fwPuts, how many times the
// program put its picture; Module.fwPresents, how many times a canvas was
// drawn; and Module.fwIdleSince, when the program's loop last went idle (the
// page's clock). Each is counted around the page's own method for it.

mergeInto(LibraryManager.library, {
  // Counting from the start: called as the page's script is read.
  fw_web_counters__deps: ['$FwWeb'],
  fw_web_counters__postset: '_fw_web_counters();',
  fw_web_counters: function() {
    Module['fwPuts'] = 0;
    Module['fwPresents'] = 0;
    var put = FwWeb.put, present = FwWeb.present, idle = FwWeb.idle;
    FwWeb.put = function() {
      put.apply(FwWeb, arguments);
      Module['fwPuts']++;
    };
    FwWeb.present = function(w) {
      // A window with nothing put since it was last shown is not drawn.
      var drawn = w.right > w.left;
      present(w);
      if (drawn) Module['fwPresents']++;
    };
    FwWeb.idle = function() {
      idle();
      Module['fwIdleSince'] = performance.now();
    };
  },
});
