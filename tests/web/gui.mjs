// Runs the GUI test program (a page built by Emscripten) in headless
// Chromium: the real page backend, the program's real window in it. Under
// CTest the program's tests share one Chromium, each in a context of its own.
//
//   node gui.mjs worker|main PAGE.html [GTEST_ARGUMENT...]
//
// As an emulator would run the program: CTest lists the tests and runs each
// through it. The way is where the program runs: in a worker, the browser's
// choice, or on the page's main thread, forced by giving the page no
// OffscreenCanvas, as a browser without one gives none; a program that did
// not run the way asked fails. Prints the tests' output; exits with their
// status, or 1 without a browser.
import path from 'node:path';
import { openBrowser, scriptArguments, serve, takeWay, ways } from './harness.mjs';

const usage = 'node gui.mjs worker|main PAGE.html [GTEST_ARGUMENT...]';
const [way, pagePath, ...args] = scriptArguments(2, usage);
if (!ways.includes(way)) {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
const folder = path.dirname(pagePath);
const pageName = path.basename(pagePath);

const server = await serve(folder);
const { browser, close } = await openBrowser();
let status = 1;
try {
  const page = await browser.newPage();
  page.on('console', (m) => console.log(m.text()));
  page.on('pageerror', (e) => console.log(`error in the page: ${e.stack || e}`));
  await takeWay(page, way);
  await page.evaluateOnNewDocument(() => {
    window.testWorkers = 0;
    const RealWorker = window.Worker;
    window.Worker = function (...args) {
      ++window.testWorkers;
      return new RealWorker(...args);
    };
    window.Worker.prototype = RealWorker.prototype;
  });
  const query = args.map((a) => `arg=${encodeURIComponent(a)}`).join('&');
  await page.goto(`${server.url}${pageName}${query ? `?${query}` : ''}`);
  await page.waitForFunction(() => window.tumbrixExitStatus !== undefined, { timeout: 540000, polling: 100 });
  const [result, workers] = await page.evaluate(() => [window.tumbrixExitStatus, window.testWorkers]);
  if (workers !== (way === 'worker' ? 1 : 0)) {
    console.log(`the program ran ${workers ? 'in a worker' : 'beside the page'}, not ${way === 'worker' ? 'in a worker' : 'beside the page'}`);
  } else if (typeof result === 'number') {
    status = result;
  } else {
    console.log(`the tests did not finish: ${result}`);
  }
} finally {
  await close();
  await server.close();
}
process.exit(status);
