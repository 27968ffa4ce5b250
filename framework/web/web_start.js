// Where the program runs, chosen once as the page starts it: in a dedicated
// worker, drawing into its windows' canvases handed over as OffscreenCanvases,
// where the browser has them with a 2D context; else beside the page, on its
// main thread. In a worker the page's main thread keeps only the document
// (web_page.js): the program's frames and sleeps take none of its time. The
// same index.js runs on both sides: in the page, which loaded it, it starts
// the worker from its own address and does not run the program itself.
//
// Either way the WebAssembly is fetched as the page says (Module.wasm: its
// address and its hash, so that no other build's runs), else by Emscripten's
// own name for it, and a failure to load it is the page's to say
// (Module.onLoadFailure), else the program aborts.

// The page's side of a worker that runs the program.
var fwWorker = null;
var fwScript = typeof document !== 'undefined' && document.currentScript ? document.currentScript.src : '';

function fwLoad(imports, done, wasm, failed) {
  fetch(wasm.url, wasm.integrity ? {integrity: wasm.integrity} : {})
    .then(function(response) {
      if (!response.ok) throw new Error(new URL(wasm.url).pathname.split('/').pop() + ': HTTP ' + response.status);
      return response.arrayBuffer();
    })
    .then(function(bytes) { return WebAssembly.instantiate(bytes, imports); })
    .then(function(result) { done(result.instance, result.module); }, failed);
  return {};
}

function fwCanRunInWorker() {
  if (!fwScript || typeof OffscreenCanvas !== 'function' || typeof HTMLCanvasElement !== 'function' ||
      typeof HTMLCanvasElement.prototype.transferControlToOffscreen !== 'function') {
    return false;
  }
  try {
    return !!new OffscreenCanvas(1, 1).getContext('2d');
  } catch (e) {
    return false;
  }
}

// What the page was told of how the program ended is told as it would be
// with the program beside it.
function fwFromWorker(m) {
  switch (m[0]) {
    case FwMessage.Print:
      (m[2] ? (Module.printErr || console.error) : (Module.print || console.log))(m[1]);
      break;
    case FwMessage.Ended:
      if (m[1] === 'exit' && Module.onExit) Module.onExit(m[2]);
      if (m[1] === 'abort' && Module.onAbort) Module.onAbort(m[2]);
      if (m[1] === 'quit' && Module.quit) {
        try {
          Module.quit(1, {name: m[2].name, message: m[2].message});
        } catch (e) {
          // Thrown for the runtime, which is the worker's and has ended.
        }
      }
      break;
    case FwMessage.LoadFailed:
      if (Module.onLoadFailure) Module.onLoadFailure(new Error(m[1]));
      else if (Module.onAbort) Module.onAbort(m[1]);
      break;
    case FwMessage.Violation:
      // As the page's own: what reports violations listens on the document.
      document.dispatchEvent(new SecurityPolicyViolationEvent('securitypolicyviolation', {
        effectiveDirective: m[1], violatedDirective: m[1], blockedURI: m[2], originalPolicy: '',
        disposition: 'enforce', statusCode: 0,
      }));
      break;
    default:
      FwPage.receive(m);
  }
}

function fwStartWorker() {
  fwWorker = new Worker(fwScript);
  fwWorker.onmessage = function(e) { fwFromWorker(e.data); };
  FwPage.toWorker = true;
  FwPage.reply = function(m, transfer) { fwWorker.postMessage(m, transfer || []); };
  var wasm = Module.wasm || {url: wasmBinaryFile};
  fwWorker.postMessage([FwMessage.Start, {
    arguments: arguments_,
    wasm: {url: new URL(wasm.url, fwScript).href, integrity: wasm.integrity || ''},
  }]);
  FwPage.watchVisibility();
}

if (typeof importScripts === 'function') {
  // In the worker: the runtime starts once the page has said how.
  var fwStart = null;
  var fwBegin = null;
  var fwTell = function(m) { postMessage(m); };
  Module.print = function(text) { fwTell([FwMessage.Print, text, false]); };
  Module.printErr = function(text) { fwTell([FwMessage.Print, text, true]); };
  Module.onExit = function(status) { fwTell([FwMessage.Ended, 'exit', status]); };
  Module.onAbort = function(what) { fwTell([FwMessage.Ended, 'abort', String(what)]); };
  Module.quit = function(status, thrown) {
    if (!(thrown && thrown.name === 'ExitStatus')) {
      fwTell([FwMessage.Ended, 'quit', {name: (thrown && thrown.name) || '', message: (thrown && thrown.message) || String(thrown)}]);
    }
    throw thrown;
  };
  self.addEventListener('securitypolicyviolation', function(e) {
    fwTell([FwMessage.Violation, e.effectiveDirective || e.violatedDirective, e.blockedURI]);
  });
  self.onmessage = function(e) {
    var m = e.data;
    if (m[0] !== FwMessage.Start) {
      FwWeb.receive(m);
      return;
    }
    fwStart = m[1];
    if (fwBegin) fwBegin();
  };
  Module.instantiateWasm = function(imports, done) {
    fwBegin = function() {
      arguments_ = fwStart.arguments;
      fwLoad(imports, done, fwStart.wasm, function(e) {
        fwTell([FwMessage.LoadFailed, (e && e.message) || String(e)]);
      });
    };
    if (fwStart) fwBegin();
    return {};
  };
} else {
  Module.instantiateWasm = function(imports, done) {
    if (fwCanRunInWorker()) {
      fwStartWorker();
      return {};
    }
    var wasm = Module.wasm || {url: wasmBinaryFile};
    return fwLoad(imports, done, {url: new URL(wasm.url, fwScript || document.baseURI).href, integrity: wasm.integrity},
                  Module.onLoadFailure || function(e) { abort(e); });
  };
}
