// The program's WebAssembly trapping in the program's own page (the page of
// trap_page.cpp, made as the program's is): the page says, by the program's
// title, that it stopped and why, and offers to start it again, which starts
// it again.
//
//   node trap.mjs chromium|firefox worker|main PAGE_FOLDER
//
// The way is where the program runs, as in e2e.mjs.
//
// Exit status 0 when all is as it must be, 1 on a failure, 77 (skipped)
// without the browser.
import { browsers, launch, requireBrowser, scriptArguments, serve, takeWay, ways } from './harness.mjs';

const usage = 'node trap.mjs chromium|firefox worker|main PAGE_FOLDER';
const [browserName, way, folder] = scriptArguments(3, usage);
if (!(browserName in browsers) || !ways.includes(way)) {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
requireBrowser('FAIL', { browser: browserName, skip: true });

const Timeout = 30000;
const server = await serve(folder);
const { browser, close } = await launch([], browserName);
const failures = [];
const errors = [];
const expect = (ok, what) => {
  if (!ok) failures.push(what);
};
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(String(e.message || e)));
  await takeWay(page, way);
  await page.goto(server.url);
  await page.waitForSelector('.fw-window:not([hidden])', { timeout: Timeout });
  expect(await page.$eval('#fw-ended', (e) => e.hidden), 'the page says the program ended before it did');

  const trapping = await page.evaluateHandle(() =>
    [...document.querySelectorAll('.fw-button')].find((b) => b.textContent === 'Show Pattern'));
  await trapping.click();
  await page.waitForSelector('#fw-ended:not([hidden])', { timeout: Timeout });
  const said = await page.$eval('#fw-ended-text', (e) => e.textContent);
  const reason = said.match(/^Tumbrix stopped: (.+)$/)?.[1];
  console.log(`the page says "${said}"`);
  expect(reason, `the page says "${said}", not "Tumbrix stopped: " and why`);
  // The reason is the trap's, as the browser names it.
  expect(/unreachable/i.test(reason || ''), `the reason "${reason}" is not the unreachable instruction`);
  const restart = await page.$('#fw-restart');
  const offered = await restart.evaluate((b) => ({ text: b.textContent, shown: b.offsetWidth > 0 && b.offsetHeight > 0 }));
  expect(offered.text === 'Start Tumbrix again' && offered.shown, `the page offers "${offered.text}"`);

  // Started again: a fresh program in its window, and nothing said of an end.
  await Promise.all([page.waitForNavigation({ timeout: Timeout }), restart.click()]);
  await page.waitForSelector('.fw-window:not([hidden])', { timeout: Timeout });
  expect(await page.$eval('#fw-ended', (e) => e.hidden), 'the page still says the program stopped');
  await page.waitForFunction(() => document.activeElement?.textContent === 'Start', { timeout: Timeout });
} catch (e) {
  failures.push(`${e.stack || e}\n  errors in the page: ${errors.join(' | ') || 'none'}`);
} finally {
  await close();
  await server.close();
}
for (const f of failures) console.log(`FAIL: ${f}`);
if (!failures.length) console.log(`ok   in ${browsers[browserName].title}, the page says the program stopped, and why, and starts it again`);
process.exit(failures.length ? 1 : 0);
