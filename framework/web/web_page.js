// The page's side of the web backend: the document. Windows made of DOM
// elements (title bar, close box, client area, buttons, the status region
// screen readers read), the page's title, icon and app manifest, and the
// modal message. It does what the program's side (web_window.js) tells it
// (page_message.js) and answers through `reply`: clicks, the window's canvas,
// a message's dismissal, the page going out of sight. Where the program runs
// in a worker, the canvas goes to it as an OffscreenCanvas, and the program
// draws there; beside the page, it draws into the canvas itself.

mergeInto(LibraryManager.library, {
  $FwPage__deps: ['$FwMessage', '$FwEvent'],
  $FwPage: {
    windows: {},
    // Where answers go; set by whoever runs the program (web_start.js or
    // web_window.js).
    reply: null,
    // Whether the program draws in a worker, which the canvas is sent to.
    toWorker: false,

    receive: function(m) {
      switch (m[0]) {
        case FwMessage.NamePage: FwPage.namePage(m[1], m[2]); break;
        case FwMessage.CreateWindow: FwPage.createWindow(m[1], m[2], m[3], m[4], m[5]); break;
        case FwMessage.AddButton: FwPage.addButton(m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]); break;
        case FwMessage.Describe: FwPage.describe(m[1], m[2], m[3], m[4], m[5], m[6]); break;
        case FwMessage.DestroyWindow: FwPage.destroyWindow(m[1]); break;
        case FwMessage.Show: FwPage.windows[m[1]].frame.hidden = !m[2]; break;
        case FwMessage.Focus: FwPage.windows[m[1]].buttons[m[2]].focus(); break;
        case FwMessage.Message: FwPage.message(m[1], m[2]); break;
      }
    },

    watchVisibility: function() {
      var tell = function() { FwPage.reply([FwMessage.Visibility, document.hidden]); };
      document.addEventListener('visibilitychange', tell);
      tell();
    },

    // Where the windows go: the page's own place for them, or its body.
    host: function() {
      return document.getElementById('fw-desktop') || document.body;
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

    // The page is the program's: the application's title becomes the page's,
    // which is also how the page names the program once it has ended
    // (shell.html), and its icon the tab's, from the file the program puts
    // beside the page as NAME.png. By the same title and icon (NAME-192.png,
    // NAME-512.png) the browser may install the page as an app.
    namePage: function(titleText, iconName) {
      if (titleText) document.title = titleText;
      if (titleText && !document.querySelector('link[rel="manifest"]')) {
        var manifest = document.createElement('link');
        manifest.rel = 'manifest';
        manifest.href = 'data:application/manifest+json,' +
            encodeURIComponent(JSON.stringify(FwPage.appManifest(titleText, iconName)));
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

    createWindow: function(id, caption, width, height, iconName) {
      var frame = document.createElement('div');
      frame.className = 'fw-window';
      frame.hidden = true;
      frame.setAttribute('role', 'dialog');
      var title = document.createElement('div');
      title.className = 'fw-titlebar';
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
      text.textContent = caption;
      frame.setAttribute('aria-labelledby', text.id);
      title.appendChild(text);
      var close = document.createElement('button');
      close.className = 'fw-close';
      close.type = 'button';
      close.textContent = '\u00d7';
      close.setAttribute('aria-label', 'Close');
      // Only the client's buttons are in the tab chain, as on the desktop.
      close.tabIndex = -1;
      close.addEventListener('click', function() { FwPage.click(id, FwEvent.CloseBox); });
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
      // (describe), not by the canvas, which has nothing to say.
      canvas.setAttribute('aria-hidden', 'true');
      client.appendChild(canvas);
      frame.appendChild(client);
      FwPage.host().appendChild(frame);
      FwPage.windows[id] = {frame: frame, client: client, canvas: canvas, buttons: {}};
      if (FwPage.toWorker) {
        var offscreen = canvas.transferControlToOffscreen();
        FwPage.reply([FwMessage.Canvas, id, offscreen], [offscreen]);
      } else {
        FwPage.reply([FwMessage.Canvas, id, canvas]);
      }
    },

    click: function(id, what) {
      FwPage.reply([FwMessage.Event, FwEvent.encode(id, what)]);
    },

    addButton: function(id, index, caption, left, top, width, height, font) {
      var w = FwPage.windows[id];
      var button = document.createElement('button');
      button.type = 'button';
      button.className = 'fw-button';
      button.textContent = caption;
      button.style.left = left + 'px';
      button.style.top = top + 'px';
      button.style.width = width + 'px';
      button.style.height = height + 'px';
      button.style.font = font;
      // Space and Enter press a focused button as a click does.
      button.addEventListener('click', function() { FwPage.click(id, index); });
      w.client.appendChild(button);
      w.buttons[index] = button;
    },

    // A status over the region: screen readers say its text when it changes,
    // without taking the focus. Its text is there to be read, not seen: it
    // draws nothing over the canvas and lets every click through.
    describe: function(id, left, top, width, height, text) {
      var w = FwPage.windows[id];
      if (!w.region) {
        var region = document.createElement('div');
        region.className = 'fw-region';
        region.setAttribute('role', 'status');
        region.style.cssText = 'position: absolute; overflow: hidden; color: transparent; ' +
            'pointer-events: none; user-select: none;';
        // After the canvas and before the buttons, as a reader meets them.
        w.client.insertBefore(region, w.canvas.nextSibling);
        w.region = region;
      }
      w.region.style.left = left + 'px';
      w.region.style.top = top + 'px';
      w.region.style.width = width + 'px';
      w.region.style.height = height + 'px';
      w.region.textContent = text;
    },

    destroyWindow: function(id) {
      var w = FwPage.windows[id];
      if (!w) return;
      w.frame.remove();
      delete FwPage.windows[id];
    },

    // A modal message; the program waits until it is dismissed.
    message: function(titleText, messageText) {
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
        FwPage.reply([FwMessage.Answer, 0]);
      });
      document.body.appendChild(dialog);
      dialog.showModal();
      ok.focus();
    },
  },
});
