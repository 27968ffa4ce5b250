// The program's side of the web backend (web_forms.cpp): the input queue, the
// picture put into the window's canvas at the display's pace, and the waits
// for input and for a message's dismissal. What the page shows is the page's
// side's (web_page.js), told through page_message.js: by a call where the
// program runs beside the page, by postMessage where it runs in a worker
// (web_start.js). Events never call into the program: they are queued, and
// the program's loop takes them when it asks for events. The framework's
// names, in the page and the program's imports, all begin with fw.

mergeInto(LibraryManager.library, {
  $FwWeb__deps: ['$callUserCallback', '$FwEvent', '$FwMessage', '$FwPage'],
  $FwWeb: {
    windows: {},
    nextId: 1,
    queue: [],
    // The suspended program, woken by what the page says: a queued event
    // while it waits for events, else the page's answer.
    waiting: null,
    waitingForEvent: false,
    // Whether the program is telling the page what it waits for the answer to.
    asking: false,
    // Whether the page is out of sight, as the page says.
    hidden: false,
    connected: false,

    // To the page: postMessage from a worker, else a call.
    send: function(m, transfer) {
      if (!FwWeb.connected) {
        FwWeb.connected = true;
        if (!ENVIRONMENT_IS_WORKER) {
          FwPage.reply = FwWeb.receive;
          FwPage.watchVisibility();
        }
      }
      if (ENVIRONMENT_IS_WORKER) postMessage(m, transfer || []);
      else FwPage.receive(m);
    },

    receive: function(m) {
      switch (m[0]) {
        case FwMessage.Canvas: FwWeb.takeCanvas(m[1], m[2]); break;
        case FwMessage.Event: FwWeb.queueEvent(m[1]); break;
        case FwMessage.Answer: FwWeb.wake(m[1]); break;
        case FwMessage.Visibility:
          FwWeb.hidden = m[1];
          // A hidden page has no animation frames: what was put before it
          // went out of sight is shown now, so the canvas it keeps holds the
          // latest.
          if (FwWeb.hidden) FwWeb.presentAll();
          break;
      }
    },

    wake: function(value) {
      var wake = FwWeb.waiting;
      if (!wake) return;
      FwWeb.waiting = null;
      // An answer given during the question (the page beside the program)
      // is the call's own result: the program never went to sleep.
      if (FwWeb.asking) {
        wake(value);
        return;
      }
      // The program resumes here and may end: the runtime takes its exit.
      callUserCallback(function() { wake(value); });
    },

    queueEvent: function(code) {
      FwWeb.queue.push(code);
      if (FwWeb.waitingForEvent) {
        FwWeb.waitingForEvent = false;
        FwWeb.wake(0);
      }
    },
    post: function(id, what) {
      FwWeb.queueEvent(FwEvent.encode(id, what));
    },

    // A sleep's length, and its end: set once, so that a sleep, which a run
    // takes at every frame, makes no closure of ours.
    sleepFor: 0,
    startSleep: function(wakeUp) {
      FwWeb.sleeper = wakeUp;
      setTimeout(FwWeb.endSleep, FwWeb.sleepFor);
    },
    endSleep: function() {
      var wake = FwWeb.sleeper;
      FwWeb.sleeper = null;
      // The program resumes here and may end: the runtime takes its exit.
      callUserCallback(wake);
    },

    // Suspends the program until the page answers what it was told.
    ask: function(m) {
      return Asyncify.handleSleep(function(wakeUp) {
        FwWeb.waiting = wakeUp;
        FwWeb.asking = true;
        FwWeb.send(m);
        FwWeb.asking = false;
      });
    },

    // Drawn only by putting pixels: a canvas in memory, not on the GPU, takes
    // them without an upload each time.
    takeCanvas: function(id, canvas) {
      var w = FwWeb.windows[id];
      if (!w) return;
      w.context = canvas.getContext('2d', {alpha: false, willReadFrequently: true});
      if (w.right > w.left) FwWeb.present(w);
    },

    // An animation frame is asked for, to show what was put since the last.
    frameAsked: false,
    // Copies the part of the window's surface put since it was last shown
    // into its canvas. The surface holds the bitmaps' rows, three bytes a
    // pixel, blue first; the canvas takes four, red first, from an image of
    // its own that is made once and written in place, one word a pixel.
    present: function(w) {
      if (w.right <= w.left || !w.context) return;
      if (!w.image) {
        w.image = new ImageData(w.width, w.height);
        w.words = new Uint32Array(w.image.data.buffer);
      }
      // Read through HEAPU8 each time: memory that grows is a new buffer.
      var bytes = HEAPU8, words = w.words;
      for (var y = w.top; y < w.bottom; ++y) {
        var from = w.bits + y * w.pitch + w.left * 3;
        var to = y * w.width + w.left;
        for (var end = to + (w.right - w.left); to < end; ++to, from += 3) {
          words[to] = 0xff000000 | (bytes[from] << 16) | (bytes[from + 1] << 8) | bytes[from + 2];
        }
      }
      w.context.putImageData(w.image, 0, 0, w.left, w.top, w.right - w.left, w.bottom - w.top);
      w.right = w.left;
    },
    // The windows with something put and not yet shown: the first
    // `pendingCount` of an array that is reused, so that showing them
    // allocates nothing.
    pending: [],
    pendingCount: 0,
    presentAll: function() {
      for (var i = 0; i < FwWeb.pendingCount; ++i) {
        FwWeb.present(FwWeb.pending[i]);
        FwWeb.pending[i] = null;
      }
      FwWeb.pendingCount = 0;
    },
    // A put reaches the canvas at the next animation frame, with whatever
    // else is put before it: the program may draw faster than the display
    // shows, and the canvas is drawn at most once a frame, with the latest
    // picture.
    put: function(w, bits, pitch, left, top, width, height) {
      w.bits = bits;
      w.pitch = pitch;
      if (w.right <= w.left) {
        FwWeb.pending[FwWeb.pendingCount++] = w;
        w.left = left;
        w.top = top;
        w.right = left + width;
        w.bottom = top + height;
      } else {
        w.left = Math.min(w.left, left);
        w.top = Math.min(w.top, top);
        w.right = Math.max(w.right, left + width);
        w.bottom = Math.max(w.bottom, top + height);
      }
      if (FwWeb.hidden || typeof requestAnimationFrame !== 'function') {
        // No frame comes until the page is seen again: its canvas is kept
        // current, for whatever reads or shows it meanwhile.
        FwWeb.presentAll();
      } else if (!FwWeb.frameAsked) {
        FwWeb.frameAsked = true;
        requestAnimationFrame(FwWeb.onFrame);
      }
    },
    onFrame: function() {
      FwWeb.frameAsked = false;
      FwWeb.presentAll();
    },
  },

  fw_web_name_page__deps: ['$FwWeb'],
  fw_web_name_page: function(title, icon) {
    FwWeb.send([FwMessage.NamePage, UTF8ToString(title), UTF8ToString(icon)]);
  },

  fw_web_create_window__deps: ['$FwWeb'],
  fw_web_create_window: function(caption, width, height, icon) {
    var id = FwWeb.nextId++;
    FwWeb.windows[id] = {
      // Given by the page, at once beside it, a little later in a worker:
      // what is put before then is shown when it comes.
      context: null,
      width: width,
      height: height,
      visible: false,
      // The surface in the program's memory, and the canvas's image of it.
      bits: 0,
      pitch: 0,
      image: null,
      words: null,
      // What was put and is not yet shown; none while right <= left.
      left: 0,
      top: 0,
      right: 0,
      bottom: 0,
    };
    FwWeb.send([FwMessage.CreateWindow, id, UTF8ToString(caption), width, height, UTF8ToString(icon)]);
    return id;
  },

  fw_web_add_button__deps: ['$FwWeb'],
  fw_web_add_button: function(id, index, caption, left, top, width, height, font) {
    FwWeb.send([FwMessage.AddButton, id, index, UTF8ToString(caption), left, top, width, height,
                UTF8ToString(font)]);
  },

  fw_web_describe__deps: ['$FwWeb'],
  fw_web_describe: function(id, left, top, width, height, text, length) {
    // What was put before is shown before the page says what it shows.
    FwWeb.presentAll();
    FwWeb.send([FwMessage.Describe, id, left, top, width, height, UTF8ToString(text, length)]);
  },

  fw_web_destroy_window__deps: ['$FwWeb'],
  fw_web_destroy_window: function(id) {
    var w = FwWeb.windows[id];
    if (!w) return;
    // Nothing of it is left to show.
    w.right = w.left;
    w.context = null;
    delete FwWeb.windows[id];
    FwWeb.send([FwMessage.DestroyWindow, id]);
  },

  fw_web_show__deps: ['$FwWeb'],
  fw_web_show: function(id, visible) {
    FwWeb.windows[id].visible = !!visible;
    FwWeb.send([FwMessage.Show, id, visible]);
  },

  fw_web_visible__deps: ['$FwWeb'],
  fw_web_visible: function(id) {
    return FwWeb.windows[id].visible ? 1 : 0;
  },

  fw_web_focus__deps: ['$FwWeb'],
  fw_web_focus: function(id, index) {
    FwWeb.send([FwMessage.Focus, id, index]);
  },

  fw_web_put__deps: ['$FwWeb'],
  fw_web_put: function(id, bits, pitch, left, top, width, height) {
    var w = FwWeb.windows[id];
    if (w && width > 0 && height > 0) FwWeb.put(w, bits, pitch, left, top, width, height);
  },

  fw_web_next_event__deps: ['$FwWeb'],
  fw_web_next_event: function() {
    return FwWeb.queue.length ? FwWeb.queue.shift() : FwEvent.None;
  },

  fw_web_wait_event__deps: ['$FwWeb'],
  // Called only with the queue empty. Asyncify calls it again, with the
  // event queued, when the program resumes: it must go the same way then.
  // Idle, the program has put its last picture: it is in the canvas now, not
  // a frame later, for whoever looks once the loop is idle.
  fw_web_wait_event: function() {
    if (Asyncify.state === Asyncify.State.Normal) FwWeb.presentAll();
    return Asyncify.handleSleep(function(wakeUp) {
      FwWeb.waiting = wakeUp;
      FwWeb.waitingForEvent = true;
    });
  },

  fw_web_sleep__deps: ['$FwWeb'],
  fw_web_sleep: function(milliseconds) {
    FwWeb.sleepFor = milliseconds;
    return Asyncify.handleSleep(FwWeb.startSleep);
  },

  fw_web_message__deps: ['$FwWeb'],
  fw_web_message: function(title, text) {
    var m = [FwMessage.Message, UTF8ToString(title), UTF8ToString(text)];
    return FwWeb.ask(m);
  },
});
