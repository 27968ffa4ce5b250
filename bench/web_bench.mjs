// Tumbrix in the browser against what the browser itself costs, in the same
// page of headless Chromium: a whole run against 512 bare 5 ms sleeps, the
// main thread's busy time per frame against those sleeps alone and against
// the same sleeps showing a canvas at every animation frame (what the browser
// itself spends to show a moving picture), how often the canvas was drawn in a
// run, all of the browser's CPU (every process and thread of Chromium, read
// from /proc) per frame against the same floor, the main thread's longest
// task while a run plays, and what the page weighs on the wire, every file of
// its folder (the service worker and the icons an installed app shows among
// them). Prints the table and writes it into README.md between the bench-web
// markers, unless the machine was busy (a load average over half its cores),
// when the figures would be the other work's as much as the page's.
//
//   node bench/web_bench.mjs [PAGE_FOLDER]       PAGE_FOLDER defaults to build/web
//
// TUMBRIX_BENCH_REPETITIONS (default 5) sets how many runs and sleep chains
// alternate; the table shows medians. TUMBRIX_BENCH_WAY=main runs the program
// on the page's main thread, as a browser without an OffscreenCanvas does.
import { readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launch, requireBrowser, serve, takeWay } from '../tests/web/harness.mjs';
import { countWorker, watchWorkers } from '../tests/web/page.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const folder = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const reps = Number(process.env.TUMBRIX_BENCH_REPETITIONS || 5);
requireBrowser('web bench');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const loadBefore = loadAverage();
const server = await serve(folder, 0, '127.0.0.1', {}, { [countWorker.name]: countWorker.path });
const { browser, close } = await launch();
const runs = [], sleeps = [], runBusy = [], sleepBusy = [], floorBusy = [], floorWalls = [], runPresents = [];
const runCpu = [], floorCpu = [];
let chromium = '', longestTask = 0, inWorker = false;

// Seconds of CPU that the browser's processes, and every thread of each,
// have used so far: utime and stime of each process descended from it.
const tick = 100;
function browserCpu() {
  const children = new Map();
  const times = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let stat;
    try {
      stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = fields[1];
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
    times.set(pid, (Number(fields[11]) + Number(fields[12])) / tick);
  }
  let total = 0;
  const pending = [String(browser.process().pid)];
  while (pending.length) {
    const pid = pending.pop();
    total += times.get(pid) || 0;
    pending.push(...(children.get(pid) || []));
  }
  return total;
}
try {
  chromium = await browser.version();
  const page = await browser.newPage();
  // What the page users get tells no counts: the bench counts the program's
  // canvas drawn, and notes when the picture's description says a run ended,
  // which the program says as it goes idle after the run.
  // A program in a worker draws there: count_worker.js, served as the
  // worker's script, counts quietly and says how many when asked.
  await takeWay(page, process.env.TUMBRIX_BENCH_WAY || 'worker');
  await page.evaluateOnNewDocument(watchWorkers, `${countWorker.name}?quiet=1`);
  await page.evaluateOnNewDocument(() => {
    window.benchPresents = 0;
    window.benchCanvasDrawn = () => (window.testWorker
      ? new Promise((resolve) => {
        window.testCountsRead = (counts) => resolve(counts.presents);
        window.testWorker.postMessage({ test: { counts: true } });
      })
      : window.benchPresents);
    const putImageData = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      if (this.canvas.classList.contains('fw-surface')) ++window.benchPresents;
      return putImageData.apply(this, args);
    };
    let said = '';
    new MutationObserver(() => {
      const text = document.querySelector('.fw-region')?.textContent || '';
      if (text === said) return;
      said = text;
      if (text.startsWith('Ended on frame')) window.benchEnded = performance.now();
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(server.url);
  await page.waitForSelector('.fw-window:not([hidden])');
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  // Seconds the renderer's main thread spent on tasks so far.
  const busy = async () =>
    (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const start = await page.evaluateHandle(() =>
    [...document.querySelectorAll('.fw-button')].find((b) => b.textContent === 'Start'));
  await page.evaluate((b) => b.addEventListener('click', () => { window.benchClicked = performance.now(); }, true), start);

  for (let r = 0; r < reps; ++r) {
    // Bare sleeps: the pacing alone, as the run's Sleep(5) asks the browser for it.
    let before = await busy();
    const bare = await page.evaluate(async () => {
      const t0 = performance.now();
      for (let i = 0; i < 512; ++i) await new Promise((resolve) => setTimeout(resolve, 5));
      return performance.now() - t0;
    });
    sleepBusy.push((await busy()) - before);
    sleeps.push(bare);

    // The browser's own floor for a moving picture: the same sleeps, with a
    // canvas of the picture's size drawn at every animation frame, as the page
    // draws its own. Showing any change costs the browser a frame's work on
    // this thread, whoever asks for it.
    before = await busy();
    let cpuBefore = browserCpu();
    floorWalls.push(await page.evaluate(async () => {
      const t0 = performance.now();
      const canvas = document.createElement('canvas');
      canvas.width = 256;
      canvas.height = 128;
      document.body.appendChild(canvas);
      const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
      const image = context.createImageData(256, 128);
      let asked = false;
      const draw = () => { asked = false; context.putImageData(image, 0, 0); };
      for (let i = 0; i < 512; ++i) {
        image.data[4 * i] = i & 255;
        if (!asked) { asked = true; requestAnimationFrame(draw); }
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      canvas.remove();
      return performance.now() - t0;
    }));
    floorBusy.push((await busy()) - before);
    floorCpu.push(browserCpu() - cpuBefore);

    // A whole run: from the click to the run's end.
    const presents = await page.evaluate(() => window.benchCanvasDrawn());
    before = await busy();
    cpuBefore = browserCpu();
    await start.click();
    await page.waitForFunction(() => window.benchEnded > window.benchClicked, { polling: 50, timeout: 60000 });
    runBusy.push((await busy()) - before);
    runCpu.push(browserCpu() - cpuBefore);
    runs.push(await page.evaluate(() => window.benchEnded - window.benchClicked));
    runPresents.push((await page.evaluate(() => window.benchCanvasDrawn())) - presents);
  }
  inWorker = await page.evaluate(() => !!window.testWorker);

  // One more run, traced: the longest task of the page's main thread while
  // it plays, from the click's to the end's.
  await page.tracing.start({ categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline'] });
  await start.click();
  await page.waitForFunction(() => window.benchEnded > window.benchClicked, { polling: 50, timeout: 60000 });
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString('utf8')).traceEvents;
  const mains = new Set(trace.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const clicks = trace.filter((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'click');
  const from = clicks.length ? clicks[clicks.length - 1].ts : 0;
  for (const e of trace) {
    if (e.ph === 'X' && /RunTask$/.test(e.name) && mains.has(`${e.pid}:${e.tid}`) && e.ts >= from) {
      longestTask = Math.max(longestTask, e.dur || 0);
    }
  }
} finally {
  await close();
  await server.close();
}

const files = readdirSync(folder).filter((f) => /\.(html|js|wasm|png)$/.test(f));
let raw = 0, gzipped = 0;
const parts = [];
for (const f of files) {
  const bytes = readFileSync(path.join(folder, f));
  const z = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzipped += z;
  parts.push(`${f} ${(z / 1024).toFixed(1)} KB`);
}

const run = median(runs) / 1000, bare = median(sleeps) / 1000;
const ratio = run / bare;
const presents = median(runPresents);
const perFrame = (median(runBusy) * 1e6) / 512, perSleep = (median(sleepBusy) * 1e6) / 512;
const perFloor = (median(floorBusy) * 1e6) / 512;
const cpuPerFrame = (median(runCpu) * 1e6) / 512, cpuPerFloor = (median(floorCpu) * 1e6) / 512;
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const verdict = (ok) => (ok ? 'met' : 'not met');
const cpu = os.cpus()[0]?.model || 'unknown CPU';
const date = new Date().toISOString().slice(0, 10);
const loadAfter = loadAverage();
const table = `| Measure | Tumbrix | Measured against, in the same page | Ratio | Goal | |
|---|---:|---|---:|---|---|
| Whole run of 512 frames, wall time | ${run.toFixed(3)} s | 512 sleeps of 5 ms: ${bare.toFixed(3)} s; the same sleeps showing a canvas at every animation frame: ${(median(floorWalls) / 1000).toFixed(3)} s | ${ratio.toFixed(3)}× | ≤ 1.02× | ${verdict(ratio <= 1.02)} |
| Main thread busy per frame | ${perFrame.toFixed(0)} µs | a bare 5 ms sleep: ${perSleep.toFixed(0)} µs; the same sleeps showing a canvas at every animation frame: ${perFloor.toFixed(0)} µs | ${(perFrame / perFloor).toFixed(2)}× the latter | ≤ 250 µs | ${verdict(perFrame <= 250)} |
| All of the browser's CPU per frame, every process and thread | ${cpuPerFrame.toFixed(0)} µs | the same sleeps showing a canvas at every animation frame: ${cpuPerFloor.toFixed(0)} µs | ${(cpuPerFrame / cpuPerFloor).toFixed(2)}× | | |
| Main thread's longest task while a run plays | ${(longestTask / 1000).toFixed(2)} ms | | | | |
| Canvas drawn per run | ${presents} times | 512 frames put | | | |
| The whole page, its service worker and icons included, gzipped | ${kb(gzipped)} | ${kb(raw)} as built (${parts.join(', ')}) | | < 100 KB | ${verdict(gzipped < 100 * 1024)} |

Measured by \`make bench-web\` on ${date}: ${os.cpus().length} cores (${cpu}), Chromium ${chromium.replace(/^(Headless)?Chrome\//, '')}
headless, load average ${loadBefore} before and ${loadAfter} after. Medians of ${reps} runs
alternating with ${reps} chains of bare sleeps in the same page. The run is timed from Start's click
event to the picture's description saying the run ended, as the program's loop goes idle; busy time is the renderer main thread's task
time (the DevTools \`TaskDuration\` metric) over the run, per frame; the program ran ${inWorker ? 'in its worker' : 'on the main thread'}.
The browser's CPU is utime and stime of every process descended from the browser, read from \`/proc\` before and after,
in ticks of 10 ms; the longest task is the renderer main thread's longest in a traced run after those.
Sizes are \`gzip -9\` of each file of \`build/web/\`.`;
console.log(table);

const busyMachine = Number(loadBefore.split(' ')[0]) > os.cpus().length / 2 ||
  Number(loadAfter.split(' ')[0]) > os.cpus().length / 2;
if (busyMachine) {
  console.log(`The machine was busy (load average ${loadBefore} before, ${loadAfter} after): README.md is left as it is.`);
  process.exit(0);
}

const readme = path.join(root, 'README.md');
if (existsSync(readme)) {
  const text = readFileSync(readme, 'utf8');
  const begin = '<!-- bench-web:begin -->', end = '<!-- bench-web:end -->';
  if (text.includes(begin) && text.includes(end)) {
    const updated = text.slice(0, text.indexOf(begin) + begin.length) + '\n' + table + '\n' + text.slice(text.indexOf(end));
    writeFileSync(readme, updated);
    console.log('README.md updated');
  }
}
