// The program's worker as the page tests watch it: what countProgram
// (page.mjs) and watchBuilds (app.mjs) learn in the page where the program
// runs beside it, learnt in its worker and told to the page as {test: ...}
// messages, which the page's wrapped Worker takes before the page sees them.
// The program's calls out to the page it put its picture by and waited for
// input by are counted at its WebAssembly imports, and a build's mark (a
// 'test-build' custom section) read as it is compiled.
//
// The canvas the program puts its picture into is the worker's: asked by a
// {test: {read: [left, top, width, height]}} message, it is read back here, as
// the page's own canvas is where the program runs beside the page.
//
// Served as count-worker.js?quiet=1 (the bench), it tells nothing as the
// program goes: it counts the puts and the canvas drawn, and says how many
// when asked by {test: {counts: true}}.
//
// e2e.mjs serves it beside the page, as the worker's script:
// count-worker.js?program=INDEX_JS loads the program after it. app.mjs's
// builds carry it at the end of their index.js, which the worker runs before
// it instantiates the WebAssembly.
(function () {
  if (typeof importScripts !== 'function' || self.testWatched) return;
  self.testWatched = true;
  const tell = (what) => postMessage({ test: what });
  const quiet = new URLSearchParams(location.search).has('quiet');
  let puts = 0;
  let presents = 0;
  const counted = {
    _fw_web_put: (call) => function (...args) {
      const result = call.apply(this, args);
      ++puts;
      if (!quiet) tell({ put: 1 });
      return result;
    },
    // Asyncify calls the wait once as the program goes to sleep in it and
    // again as it wakes: every other call is the loop going idle.
    _fw_web_wait_event: (call) => {
      let calls = 0;
      return function (...args) {
        const result = call.apply(this, args);
        if (calls++ % 2 === 0 && !quiet) tell({ idle: 1 });
        return result;
      };
    },
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (source, imports, ...rest) {
    for (const module of Object.values(imports || {})) {
      for (const [name, call] of Object.entries(module)) {
        if (typeof call === 'function' && counted[call.name]) {
          tell({ counted: call.name });
          module[name] = counted[call.name](call);
        }
      }
    }
    return instantiate.call(this, source, imports, ...rest).then((result) => {
      const sections = WebAssembly.Module.customSections(result.module || result, 'test-build');
      tell({ builds: sections.map((s) => new TextDecoder().decode(s)) });
      return result;
    });
  };
  let context = null;
  const putImageData = OffscreenCanvasRenderingContext2D.prototype.putImageData;
  OffscreenCanvasRenderingContext2D.prototype.putImageData = function (...args) {
    context = this;
    ++presents;
    return putImageData.apply(this, args);
  };
  self.addEventListener('message', (e) => {
    const asked = e.data && e.data.test;
    if (!asked) return;
    e.stopImmediatePropagation();
    if (asked.read) tell({ canvas: context && context.getImageData(...asked.read).data });
    if (asked.counts) tell({ counts: { puts, presents } });
  });
  const program = new URLSearchParams(location.search).get('program');
  if (program) importScripts(program);
})();
