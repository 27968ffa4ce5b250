// Runs the GUI test program (a page built by Emscripten) in headless
// Chromium: the real page backend, the program's real window in it. Under
// CTest the program's tests share one Chromium, each in a context of its own.
//
//   node gui.mjs PAGE.html [GTEST_ARGUMENT...]
//
// As an emulator would run the program: CTest lists the tests and runs each
// through it. Prints the tests' output; exits with their status, or 1 without
// a browser.
import path from 'node:path';
import { openBrowser, scriptArguments, serve } from './harness.mjs';

const [pagePath, ...args] = scriptArguments(1, 'node gui.mjs PAGE.html [GTEST_ARGUMENT...]');
const folder = path.dirname(pagePath);
const pageName = path.basename(pagePath);

const server = await serve(folder);
const { browser, close } = await openBrowser();
let status = 1;
try {
  const page = await browser.newPage();
  page.on('console', (m) => console.log(m.text()));
  page.on('pageerror', (e) => console.log(`error in the page: ${e.stack || e}`));
  const query = args.map((a) => `arg=${encodeURIComponent(a)}`).join('&');
  await page.goto(`${server.url}${pageName}${query ? `?${query}` : ''}`);
  await page.waitForFunction(() => window.tumbrixExitStatus !== undefined, { timeout: 540000, polling: 100 });
  const result = await page.evaluate(() => window.tumbrixExitStatus);
  if (typeof result === 'number') {
    status = result;
  } else {
    console.log(`the tests did not finish: ${result}`);
  }
} finally {
  await close();
  await server.close();
}
process.exit(status);
