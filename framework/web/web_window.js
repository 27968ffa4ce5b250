// The page's side of the web backend (web_forms.cpp): windows made of DOM
// elements, the input queue, the picture put into a canvas, and the modal
// message. Browser events never call into the program: they are queued, and
// the program's loop takes them when it asks for events.

mergeInto(LibraryManager.library, {
  $TumbrixWeb__deps: ['$callUserCallback'],
  $TumbrixWeb: {
    windows: {},
    nextId: 1,
    queue: [],
    // The suspended WaitEvents, woken by the next queued event.
    waiting: null,
    post: function(id, what) {
      TumbrixWeb.queue.push((id << 16) | (what + 1));
      if (TumbrixWeb.waiting) {
        var wake = TumbrixWeb.waiting;
        TumbrixWeb.waiting = null;
        // The program resumes here and may end: the runtime takes its exit.
        callUserCallback(wake);
      }
    },
    // Where the windows go: the page's own place for them, or its body.
    host: function() {
      return document.getElementById('tumbrix-desktop') || document.body;
    },
  },

  tumbrix_web_create_window__deps: ['$TumbrixWeb'],
  tumbrix_web_create_window: function(caption, width, height, icon) {
    var id = TumbrixWeb.nextId++;
    var frame = document.createElement('div');
    frame.className = 'tumbrix-window';
    frame.hidden = true;
    frame.setAttribute('role', 'dialog');
    var title = document.createElement('div');
    title.className = 'tumbrix-titlebar';
    var iconName = UTF8ToString(icon);
    if (iconName) {
      var image = document.createElement('img');
      image.className = 'tumbrix-icon';
      image.src = iconName + '.png';
      image.alt = '';
      title.appendChild(image);
    }
    var text = document.createElement('span');
    text.className = 'tumbrix-caption';
    text.id = 'tumbrix-caption-' + id;
    text.textContent = UTF8ToString(caption);
    frame.setAttribute('aria-labelledby', text.id);
    title.appendChild(text);
    var close = document.createElement('button');
    close.className = 'tumbrix-close';
    close.type = 'button';
    close.textContent = '\u00d7';
    close.setAttribute('aria-label', 'Close');
    // Only the client's buttons are in the tab chain, as on the desktop.
    close.tabIndex = -1;
    close.addEventListener('click', function() { TumbrixWeb.post(id, -1); });
    title.appendChild(close);
    frame.appendChild(title);

    var client = document.createElement('div');
    client.className = 'tumbrix-client';
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    var canvas = document.createElement('canvas');
    canvas.className = 'tumbrix-surface';
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    client.appendChild(canvas);
    frame.appendChild(client);
    TumbrixWeb.host().appendChild(frame);

    // Drawn only by putting pixels: a canvas in memory, not on the GPU, takes
    // them without an upload each time.
    var context = canvas.getContext('2d', {alpha: false, willReadFrequently: true});
    TumbrixWeb.windows[id] = {
      frame: frame,
      client: client,
      context: context,
      images: new Map(),
      buttons: {},
    };
    return id;
  },

  tumbrix_web_add_button__deps: ['$TumbrixWeb'],
  tumbrix_web_add_button: function(id, index, caption, left, top, width, height, font) {
    var w = TumbrixWeb.windows[id];
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'tumbrix-button';
    button.textContent = UTF8ToString(caption);
    button.style.left = left + 'px';
    button.style.top = top + 'px';
    button.style.width = width + 'px';
    button.style.height = height + 'px';
    button.style.font = UTF8ToString(font);
    // Space and Enter press a focused button as a click does.
    button.addEventListener('click', function() { TumbrixWeb.post(id, index); });
    w.client.appendChild(button);
    w.buttons[index] = button;
  },

  tumbrix_web_destroy_window__deps: ['$TumbrixWeb'],
  tumbrix_web_destroy_window: function(id) {
    var w = TumbrixWeb.windows[id];
    if (!w) return;
    w.frame.remove();
    delete TumbrixWeb.windows[id];
  },

  tumbrix_web_show__deps: ['$TumbrixWeb'],
  tumbrix_web_show: function(id, visible) {
    TumbrixWeb.windows[id].frame.hidden = !visible;
  },

  tumbrix_web_visible__deps: ['$TumbrixWeb'],
  tumbrix_web_visible: function(id) {
    return TumbrixWeb.windows[id].frame.hidden ? 0 : 1;
  },

  tumbrix_web_focus__deps: ['$TumbrixWeb'],
  tumbrix_web_focus: function(id, index) {
    TumbrixWeb.windows[id].buttons[index].focus();
  },

  tumbrix_web_focused__deps: ['$TumbrixWeb'],
  tumbrix_web_focused: function(id, index) {
    return document.activeElement === TumbrixWeb.windows[id].buttons[index] ? 1 : 0;
  },

  // The surface's 0xffRRGGBB words become the canvas's R, G, B, A bytes.
  tumbrix_web_put__deps: ['$TumbrixWeb'],
  tumbrix_web_put: function(id, bits, pitch, left, top, width, height) {
    var w = TumbrixWeb.windows[id];
    if (!w || width <= 0 || height <= 0) return;
    // One image per size of rectangle, made when first needed: the picture's
    // every frame, a label's at a time.
    var key = width * 65536 + height;
    var image = w.images.get(key);
    if (!image) {
      image = w.context.createImageData(width, height);
      image.words = new Uint32Array(image.data.buffer);
      w.images.set(key, image);
    }
    var to = image.words;
    var at = 0;
    for (var y = top; y < top + height; ++y) {
      var from = ((bits + y * pitch) >> 2) + left;
      for (var x = 0; x < width; ++x) {
        var v = HEAPU32[from + x];
        to[at++] = 0xff000000 | ((v & 0xff) << 16) | (v & 0xff00) | ((v >>> 16) & 0xff);
      }
    }
    w.context.putImageData(image, left, top);
    // How many times the page was drawn: tests and benchmarks wait on it.
    Module['tumbrixPuts'] = (Module['tumbrixPuts'] || 0) + 1;
  },

  tumbrix_web_caption_width__deps: ['$TumbrixWeb'],
  tumbrix_web_caption_width: function(id, index) {
    var button = TumbrixWeb.windows[id].buttons[index];
    if (!TumbrixWeb.measure) TumbrixWeb.measure = document.createElement('canvas').getContext('2d');
    TumbrixWeb.measure.font = getComputedStyle(button).font;
    return Math.ceil(TumbrixWeb.measure.measureText(button.textContent).width);
  },

  tumbrix_web_post__deps: ['$TumbrixWeb'],
  tumbrix_web_post: function(id, what) { TumbrixWeb.post(id, what); },

  tumbrix_web_next_event__deps: ['$TumbrixWeb'],
  tumbrix_web_next_event: function() {
    return TumbrixWeb.queue.length ? TumbrixWeb.queue.shift() : 0;
  },

  tumbrix_web_wait_event__deps: ['$TumbrixWeb'],
  // Called only with the queue empty. Asyncify calls it again, with the
  // event queued, when the program resumes: it must go the same way then.
  tumbrix_web_wait_event: function() {
    // When the loop last went idle: benchmarks time a run's end by it.
    if (Asyncify.state === Asyncify.State.Normal) Module['tumbrixIdleSince'] = performance.now();
    return Asyncify.handleSleep(function(wakeUp) { TumbrixWeb.waiting = wakeUp; });
  },

  tumbrix_web_message__deps: ['$TumbrixWeb'],
  tumbrix_web_message: function(title, text) {
    var titleText = UTF8ToString(title);
    var messageText = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      var dialog = document.createElement('dialog');
      dialog.className = 'tumbrix-message';
      dialog.setAttribute('role', 'alertdialog');
      var heading = document.createElement('div');
      heading.className = 'tumbrix-titlebar';
      heading.textContent = titleText;
      var body = document.createElement('p');
      body.textContent = messageText;
      var form = document.createElement('form');
      form.method = 'dialog';
      var ok = document.createElement('button');
      ok.textContent = 'OK';
      form.appendChild(ok);
      dialog.append(heading, body, form);
      dialog.addEventListener('close', function() {
        dialog.remove();
        callUserCallback(wakeUp);
      });
      document.body.appendChild(dialog);
      dialog.showModal();
      ok.focus();
    });
  },
});
