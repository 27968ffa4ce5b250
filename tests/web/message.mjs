// The standard message box in the page: a modal dialog over the window, with
// the application's title and the error, that holds the program until OK.
//
//   node message.mjs worker|main FOLDER PAGE
//
// The way is where the program runs, as in e2e.mjs.
import { launch, requireBrowser, scriptArguments, serve, takeWay, ways } from './harness.mjs';

const usage = 'node message.mjs worker|main FOLDER PAGE';
const [way, folder, pageName] = scriptArguments(3, usage);
if (!ways.includes(way)) {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
requireBrowser();

const server = await serve(folder);
const { browser, close } = await launch();
const failures = [];
const expect = (ok, what) => {
  if (!ok) failures.push(what);
};
try {
  const page = await browser.newPage();
  const output = [];
  const told = {};
  page.on('console', (m) => {
    output.push(m.text());
    told[m.text()]?.();
  });
  // Until the page says `text` on its console.
  const hear = (text) => new Promise((resolve) => {
    told[text] = resolve;
  });
  page.on('pageerror', (e) => failures.push(`error in the page: ${e.stack || e}`));
  await takeWay(page, way);
  await page.goto(`${server.url}${pageName}`);
  await page.waitForSelector('dialog.fw-message[open]', { timeout: 30000 });
  const shown = await page.$eval('dialog.fw-message', (d) => ({
    modal: d.matches(':modal'),
    title: d.querySelector('.fw-titlebar').textContent,
    text: d.querySelector('p').textContent,
    focused: document.activeElement && document.activeElement.textContent,
  }));
  expect(shown.modal, 'the message is not modal');
  expect(shown.title === 'Tumbrix', `title "${shown.title}"`);
  expect(shown.text === 'The pattern bank could not be built.', `text "${shown.text}"`);
  expect(shown.focused === 'OK', `focus on "${shown.focused}", not OK`);
  // The program waits for the answer: the page draws two more frames with
  // the message up, then says so, and what the program says on going on is
  // not heard before that.
  const framesDrawn = hear('two frames drawn');
  await page.evaluate(() => {
    requestAnimationFrame(() => requestAnimationFrame(() => console.log('two frames drawn')));
  });
  await framesDrawn;
  expect(!output.slice(0, output.indexOf('two frames drawn')).includes('dismissed'), 'the program went on before OK');
  expect(await page.$eval('dialog.fw-message', (d) => d.open), 'the message went before OK');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.tumbrixExitStatus !== undefined, { timeout: 30000 });
  expect(output.includes('dismissed'), `the program did not go on after OK: ${output.join(' | ')}`);
  expect((await page.$('dialog.fw-message')) === null, 'the message is still in the page');
  expect((await page.evaluate(() => window.tumbrixExitStatus)) === 0, 'exit status');
} catch (e) {
  failures.push(e.stack || String(e));
} finally {
  await close();
  await server.close();
}
for (const f of failures) console.log(`FAIL: ${f}`);
if (!failures.length) console.log('ok   the message box is modal, says the error under the title and waits for OK');
process.exit(failures.length ? 1 : 0);
