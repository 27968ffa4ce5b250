// Runs the GUI test program (a page built by Emscripten) in headless
// Chromium: the real page backend, the program's real window in it.
//
//   node gui.mjs FOLDER PAGE [GTEST_ARGUMENT...]
//
// Prints the tests' output; exits with their status, or 1 without a browser.
import { launch, requireBrowser, scriptArguments, serve } from './harness.mjs';

const [folder, pageName, ...args] = scriptArguments(2, 'node gui.mjs FOLDER PAGE [GTEST_ARGUMENT...]');
requireBrowser();

const server = await serve(folder);
const { browser, close } = await launch();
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
