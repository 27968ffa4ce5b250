// The page's side of the web backend (web_forms.cpp): windows made of DOM
// elements, the input queue, the picture put into a canvas at the display's
// pace, and the modal message. Browser events never call into the program:
// they are queued, and the program's loop takes them when it asks for events.
// The framework's names, in the page and the program's imports, all begin
// with fw.

mergeInto(LibraryManager.library, {
  $FwWeb__deps: ['$callUserCallback', '$FwEvent'],
  $FwWeb: {
    windows: {},
    nextId: 1,
    queue: [],
    // The suspended WaitEvents, woken by the next queued event.
    waiting: null,
    post: function(id, what) {
      FwWeb.queue.push(FwEvent.encode(id, what));
      if (FwWeb.waiting) {
        var wake = FwWeb.waiting;
        FwWeb.waiting = null;
        // The program resumes here and may end: the runtime takes its exit.
        callUserCallback(wake);
      }
    },
    // Where the windows go: the page's own place for them, or its body.
    host: function() {
      return document.getElementById('fw-desktop') || document.body;
    },
    // An animation frame is asked for, to show what was put since the last.
    frameAsked: false,
    // Copies the part of the window's surface put since it was last shown
    // into its canvas. The surface is in the canvas's byte order already, so
    // the canvas takes it straight from the program's memory.
    present: function(w) {
      if (w.right <= w.left) return;
      var image = w.image;
      // Memory that grows is a new buffer: views of the old one are empty.
      if (!image || image.data.buffer !== HEAPU8.buffer) {
        var bytes = new Uint8ClampedArray(HEAPU8.buffer, w.bits, w.pitch * w.height);
        image = w.image = new ImageData(bytes, w.pitch / 4, w.height);
      }
      w.context.putImageData(image, 0, 0, w.left, w.top, w.right - w.left, w.bottom - w.top);
      w.right = w.left;
    },
    // The windows with something put and not yet shown, kept in an array
    // that is reused, so that showing them allocates nothing.
    pending: [],
    presentAll: function() {
      for (var i = 0; i < FwWeb.pending.length; ++i) FwWeb.present(FwWeb.pending[i]);
      FwWeb.pending.length = 0;
    },
    // A put reaches the canvas at the next animation frame, with whatever
    // else is put before it: the program may draw faster than the display
    // shows, and the canvas is drawn at most once a frame, with the latest
    // picture.
    put: function(w, bits, pitch, left, top, width, height) {
      w.bits = bits;
      w.pitch = pitch;
      if (w.right <= w.left) {
        FwWeb.pending.push(w);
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
      if (document.hidden) {
        // No frame comes until the page is seen again: its canvas is kept
        // current, for whatever reads or shows it meanwhile.
        FwWeb.presentAll();
      } else if (!FwWeb.frameAsked) {
        FwWeb.frameAsked = true;
        requestAnimationFrame(FwWeb.onFrame);
      }
    },
    // Idle, the program has put its last picture: it is in the canvas now,
    // not a frame later, for whoever looks once the loop is idle.
    idle: function() {
      FwWeb.presentAll();
    },
    onFrame: function() {
      FwWeb.frameAsked = false;
      FwWeb.presentAll();
    },
    // The web app manifest: made here, where the program's title is known,
    // so its addresses are whole ones, of the folder the page is served from
    // wherever that is. An app opens in a window of its own, black until the
    // program draws.
    appManifest: function(title, icon) {
      var here = function(name) { return new URL(name, document.baseURI).href; };
      var manifest = {
        name: title,
        short_name: title,
        start_url: location.origin + location.pathname,
        scope: here('./'),
        display: 'standalone',
        background_color: '#000000',
        theme_color: '#000000',
      };
      if (icon) {
        manifest.icons = [
          {src: here(icon + '-192.png'), sizes: '192x192', type: 'image/png'},
          {src: here(icon + '-512.png'), sizes: '512x512', type: 'image/png', purpose: 'maskable'},
        ];
      }
      return manifest;
    },
    // A hidden page has no animation frames: what was put before it went
    // out of sight is shown now, so the canvas it keeps holds the latest.
    onVisibility: function() {
      if (document.hidden) FwWeb.presentAll();
    },
  },

  // The page is the program's: the application's title becomes the page's,
  // which is also how the page names the program once it has ended
  // (shell.html), and its icon the tab's, from the file the program puts
  // beside the page as NAME.png. By the same title and icon (NAME-192.png,
  // NAME-512.png) the browser may install the page as an app.
  fw_web_name_page__deps: ['$FwWeb'],
  fw_web_name_page: function(title, icon) {
    var titleText = UTF8ToString(title);
    if (titleText) document.title = titleText;
    var iconName = UTF8ToString(icon);
    if (titleText && !document.querySelector('link[rel="manifest"]')) {
      var manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'data:application/manifest+json,' +
          encodeURIComponent(JSON.stringify(FwWeb.appManifest(titleText, iconName)));
      document.head.appendChild(manifest);
    }
    if (!iconName) return;
    var link = document.querySelector('link[rel~="icon"]');
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      document.head.appendChild(link);
    }
    // Set again, the same address would be fetched again.
    if (link.getAttribute('href') !== iconName + '.png') {
      link.type = 'image/png';
      link.href = iconName + '.png';
    }
  },

  fw_web_create_window__deps: ['$FwWeb'],
  fw_web_create_window: function(caption, width, height, icon) {
    var id = FwWeb.nextId++;
    var frame = document.createElement('div');
    frame.className = 'fw-window';
    frame.hidden = true;
    frame.setAttribute('role', 'dialog');
    var title = document.createElement('div');
    title.className = 'fw-titlebar';
    var iconName = UTF8ToString(icon);
    if (iconName) {
      var image = document.createElement('img');
      image.className = 'fw-icon';
      image.src = iconName + '.png';
      image.alt = '';
      title.appendChild(image);
    }
    var text = document.createElement('span');
    text.className = 'fw-caption';
    text.id = 'fw-caption-' + id;
    text.textContent = UTF8ToString(caption);
    frame.setAttribute('aria-labelledby', text.id);
    title.appendChild(text);
    var close = document.createElement('button');
    close.className = 'fw-close';
    close.type = 'button';
    close.textContent = '\u00d7';
    close.setAttribute('aria-label', 'Close');
    // Only the client's buttons are in the tab chain, as on the desktop.
    close.tabIndex = -1;
    close.addEventListener('click', function() { FwWeb.post(id, FwEvent.CloseBox); });
    title.appendChild(close);
    frame.appendChild(title);

    var client = document.createElement('div');
    client.className = 'fw-client';
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    var canvas = document.createElement('canvas');
    canvas.className = 'fw-surface';
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    // Screen readers are told what the picture shows by its status region
    // (fw_web_describe), not by the canvas, which has nothing to say.
    canvas.setAttribute('aria-hidden', 'true');
    client.appendChild(canvas);
    frame.appendChild(client);
    FwWeb.host().appendChild(frame);

    // Drawn only by putting pixels: a canvas in memory, not on the GPU, takes
    // them without an upload each time.
    var context = canvas.getContext('2d', {alpha: false, willReadFrequently: true});
    FwWeb.windows[id] = {
      frame: frame,
      client: client,
      context: context,
      height: height,
      // The surface in the program's memory, and the canvas's image of it.
      bits: 0,
      pitch: 0,
      image: null,
      // What was put and is not yet shown; none while right <= left.
      left: 0,
      top: 0,
      right: 0,
      bottom: 0,
      buttons: {},
    };
    if (!FwWeb.watchingVisibility) {
      document.addEventListener('visibilitychange', FwWeb.onVisibility);
      FwWeb.watchingVisibility = true;
    }
    return id;
  },

  fw_web_add_button__deps: ['$FwWeb'],
  fw_web_add_button: function(id, index, caption, left, top, width, height, font) {
    var w = FwWeb.windows[id];
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'fw-button';
    button.textContent = UTF8ToString(caption);
    button.style.left = left + 'px';
    button.style.top = top + 'px';
    button.style.width = width + 'px';
    button.style.height = height + 'px';
    button.style.font = UTF8ToString(font);
    // Space and Enter press a focused button as a click does.
    button.addEventListener('click', function() { FwWeb.post(id, index); });
    w.client.appendChild(button);
    w.buttons[index] = button;
  },

  // A status over the region: screen readers say its text when it changes,
  // without taking the focus. Its text is there to be read, not seen: it
  // draws nothing over the canvas and lets every click through.
  fw_web_describe__deps: ['$FwWeb'],
  fw_web_describe: function(id, left, top, width, height, text, length) {
    var w = FwWeb.windows[id];
    if (!w.region) {
      var region = document.createElement('div');
      region.className = 'fw-region';
      region.setAttribute('role', 'status');
      region.style.cssText = 'position: absolute; overflow: hidden; color: transparent; ' +
          'pointer-events: none; user-select: none;';
      // After the canvas and before the buttons, as a reader meets them.
      w.client.insertBefore(region, w.context.canvas.nextSibling);
      w.region = region;
    }
    w.region.style.left = left + 'px';
    w.region.style.top = top + 'px';
    w.region.style.width = width + 'px';
    w.region.style.height = height + 'px';
    w.region.textContent = UTF8ToString(text, length);
  },

  fw_web_destroy_window__deps: ['$FwWeb'],
  fw_web_destroy_window: function(id) {
    var w = FwWeb.windows[id];
    if (!w) return;
    // Nothing of it is left to show.
    w.right = w.left;
    w.frame.remove();
    delete FwWeb.windows[id];
  },

  fw_web_show__deps: ['$FwWeb'],
  fw_web_show: function(id, visible) {
    FwWeb.windows[id].frame.hidden = !visible;
  },

  fw_web_visible__deps: ['$FwWeb'],
  fw_web_visible: function(id) {
    return FwWeb.windows[id].frame.hidden ? 0 : 1;
  },

  fw_web_focus__deps: ['$FwWeb'],
  fw_web_focus: function(id, index) {
    FwWeb.windows[id].buttons[index].focus();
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
  fw_web_wait_event: function() {
    if (Asyncify.state === Asyncify.State.Normal) FwWeb.idle();
    return Asyncify.handleSleep(function(wakeUp) { FwWeb.waiting = wakeUp; });
  },

  fw_web_message__deps: ['$FwWeb'],
  fw_web_message: function(title, text) {
    var titleText = UTF8ToString(title);
    var messageText = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      var dialog = document.createElement('dialog');
      dialog.className = 'fw-message';
      dialog.setAttribute('role', 'alertdialog');
      var heading = document.createElement('div');
      heading.className = 'fw-titlebar';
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
