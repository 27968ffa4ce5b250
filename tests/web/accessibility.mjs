// The page as a screen reader meets it in headless Chromium: the buttons found
// and pressed by their accessible names, and the picture's status read from
// the browser's accessibility tree in each state: idle, the sheet, a run while
// it plays and at its end, paused and stepped frame by frame, and the sheet
// over a paused run. Every change of the status is recorded as the page makes
// it, so a run that told its frames one by one would show.
//
//   node accessibility.mjs PAGE_FOLDER
//
// Exit status 0 when all is as it must be, 1 on a failure or without a browser.
import { launch, requireBrowser, scriptArguments, serve } from './harness.mjs';

const [folder] = scriptArguments(1, 'node accessibility.mjs PAGE_FOLDER');
requireBrowser();

const Timeout = 30000;
const FramesPerRun = 512;
const Ended = `Ended on frame ${FramesPerRun} of ${FramesPerRun}`;

class Failure extends Error {}
function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// The status in the accessibility tree, and what it says: its name, or else
// its text.
function findStatus(node) {
  if (node.role === 'status') return node;
  for (const child of node.children || []) {
    const found = findStatus(child);
    if (found) return found;
  }
  return null;
}

async function statusSays(page) {
  const status = findStatus(await page.accessibility.snapshot());
  expect(status, 'no status in the accessibility tree');
  expect(status.live === 'polite', `the status is ${status.live || 'not'} live, not polite`);
  return status.name || (status.children || []).map((c) => c.name).join('');
}

// Each text the status is given, in order, as the page makes the change.
async function recordChanges(page) {
  const found = await page.evaluate(() => {
    window.fwStatusChanges = [];
    const status = document.querySelector('[role="status"]');
    if (!status) return false;
    new MutationObserver((records) => {
      for (const r of records) {
        for (const added of r.addedNodes) window.fwStatusChanges.push(added.textContent);
      }
    }).observe(status, { childList: true, characterData: true, subtree: true });
    return true;
  });
  expect(found, 'no element of role status in the page');
}

const changes = (page) => page.evaluate(() => window.fwStatusChanges.slice());

async function press(page, caption) {
  await page.click(`::-p-aria([name="${caption}"][role="button"])`);
}

// Waits for the status's latest change, after `after` of them, to match
// `pattern`, then reads it back from the accessibility tree.
async function heard(page, pattern, after) {
  try {
    await page.waitForFunction(
      (source, n) => {
        const all = window.fwStatusChanges;
        return all.length > n && new RegExp(`^(?:${source})$`).test(all[all.length - 1]);
      },
      { timeout: Timeout },
      pattern.source,
      after,
    );
  } catch {
    throw new Failure(`the status never said /${pattern.source}/: it said ${JSON.stringify((await changes(page)).slice(after))}`);
  }
  const said = await statusSays(page);
  const match = said.match(new RegExp(`^(?:${pattern.source})$`));
  expect(match, `the accessibility tree has "${said}", not /${pattern.source}/`);
  return match;
}

// Presses a button and waits for what the status says next.
async function pressAndHear(page, caption, pattern) {
  const before = (await changes(page)).length;
  await press(page, caption);
  return heard(page, pattern, before);
}

// What the browser's accessibility tree makes of an element: whether it is
// left out, and why, and its name.
async function axNode(page, selector) {
  const session = await page.createCDPSession();
  const { root } = await session.send('DOM.getDocument', { depth: 0 });
  const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  expect(nodeId, `no ${selector} in the page`);
  const { nodes } = await session.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  await session.detach();
  const node = nodes[0];
  return { ignored: node.ignored, why: (node.ignoredReasons || []).map((r) => r.name), name: node.name?.value || '' };
}

async function run(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.stack || String(e)));
  await page.goto(url);
  await page.waitForSelector('.fw-window:not([hidden])', { timeout: Timeout });
  await recordChanges(page);

  // The picture's canvas is left out of the tree, as hidden from readers:
  // its status says what it shows.
  const canvas = await axNode(page, '.fw-surface');
  expect(canvas.ignored && canvas.why.includes('ariaHiddenElement'),
    `the picture's canvas is in the accessibility tree: ${JSON.stringify(canvas)}`);

  const idle = await statusSays(page);
  expect(idle === 'Idle', `idle, the status says "${idle}"`);
  await pressAndHear(page, 'Show Pattern', /Pattern sheet/);

  // A whole run changes the status twice, as it starts and as it ends: never
  // by its frames.
  const beforeRun = (await changes(page)).length;
  await pressAndHear(page, 'Start', /Running/);
  await heard(page, new RegExp(Ended), beforeRun);
  const run = (await changes(page)).slice(beforeRun);
  expect(JSON.stringify(run) === JSON.stringify(['Running', Ended]), `a run said ${JSON.stringify(run)}`);
  await pressAndHear(page, 'Show Pattern', /Pattern sheet/);

  // Paused and stepped: the frame on screen, counted from 1 as the end's is.
  await pressAndHear(page, 'Start', /Running/);
  const paused = await pressAndHear(page, 'Step', new RegExp(`Paused on frame (\\d+) of ${FramesPerRun}`));
  const frame = Number(paused[1]);
  expect(frame >= 1 && frame < FramesPerRun, `paused on frame ${frame}`);
  await pressAndHear(page, 'Step', new RegExp(`Paused on frame ${frame + 1} of ${FramesPerRun}`));
  await pressAndHear(page, 'Show Pattern', /Pattern sheet/);
  await pressAndHear(page, 'Step', new RegExp(`Paused on frame ${frame + 2} of ${FramesPerRun}`));

  await press(page, 'EXIT');
  await page.waitForSelector('#fw-ended:not([hidden])', { timeout: Timeout });
  expect(errors.length === 0, `errors in the page:\n${errors.join('\n')}`);
  return changes(page);
}

const server = await serve(folder);
const { browser, close } = await launch();
let status = 1;
try {
  const said = await run(browser, server.url);
  console.log(`ok: the status said ${JSON.stringify(said)}`);
  status = 0;
} catch (e) {
  console.log(`FAIL: ${e instanceof Failure ? e.message : e.stack}`);
} finally {
  await close();
  await server.close();
}
process.exit(status);
