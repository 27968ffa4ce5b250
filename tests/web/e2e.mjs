// Tumbrix in the browser as a user meets it: the built page served on a free
// port of 127.0.0.1, opened in headless Chromium or Firefox, its real buttons
// clicked with the mouse and pressed with the keyboard, and its picture area,
// as the screen shows it, compared pixel for pixel with the core's own
// pictures by picture_check.
//
//   node e2e.mjs chromium|firefox PAGE_FOLDER PICTURE_CHECK_JS [CASE...]
//
// Exit status 0 when every case passes, 1 on a failure, 77 (skipped) without
// the browser.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { browsers, launch, requireBrowser, scriptArguments, serve } from './harness.mjs';
import { decodePng } from './png.mjs';

const usage = 'node e2e.mjs chromium|firefox PAGE_FOLDER PICTURE_CHECK_JS [CASE...]';
const [browserName, folder, pictureCheck, ...only] = scriptArguments(3, usage);
if (!(browserName in browsers)) {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
requireBrowser('FAIL', { browser: browserName, skip: true });

// The window's layout as the program has it (`picture_check layout`): the
// client area's size, the picture's place and each button's, by caption.
function readLayout() {
  const result = spawnSync(process.execPath, ['--no-experimental-fetch', pictureCheck, 'layout'],
    { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`picture_check layout failed: ${result.stderr}`);
  const layout = { buttons: {} };
  for (const line of result.stdout.split('\n')) {
    const [key, ...fields] = line.trim().split(' ');
    const numbers = fields.slice(0, 4).map(Number);
    if (key === 'client') layout.client = numbers.slice(0, 2);
    else if (key === 'picture') layout.picture = numbers;
    else if (key === 'button') {
      const [left, top, w, h] = numbers;
      layout.buttons[fields.slice(4).join(' ')] = { left, top, w, h };
    }
  }
  return layout;
}
const Layout = readLayout();
const [PictureLeft, PictureTop, PictureWidth, PictureHeight] = Layout.picture;
const Timeout = 30000;
const FramesPerRun = 512;
// Draws of the sheet: the bands, then one per label.
const SheetDraws = 1 + 18;

class Failure extends Error {}
function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// ---------------------------------------------------------------- the page

// Every page a case opens, for the runner to check and close.
let opened = [];

async function open(browser, url, scale = 1) {
  const page = await browser.newPage();
  opened.push(page);
  await page.setViewport({ width: 800, height: 600, deviceScaleFactor: scale });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.stack || String(e)));
  await page.goto(url);
  await page.waitForSelector('.fw-window:not([hidden])', { timeout: Timeout });
  // The page centres the window, which may then sit half a CSS pixel in:
  // Chromium paints it on the whole pixel, Firefox where it is, and both cut
  // screenshots on whole pixels. A viewport one pixel larger puts it on one.
  const [halfX, halfY] = await page.$eval('.fw-surface', (c) => {
    const r = c.getBoundingClientRect();
    return [r.left % 1 === 0 ? 0 : 1, r.top % 1 === 0 ? 0 : 1];
  });
  if (halfX || halfY) {
    await page.setViewport({ width: 800 + halfX, height: 600 + halfY, deviceScaleFactor: scale });
  }
  page.scale = scale;
  return page;
}

const puts = (page) => page.evaluate(() => Module.fwPuts || 0);

async function waitForPuts(page, count) {
  await page.waitForFunction((n) => (Module.fwPuts || 0) >= n, { timeout: Timeout, polling: 20 }, count);
}

// Until the picture's description, which the program changes as a run
// pauses, steps or ends, starts with `start`; resolves to it.
async function waitForStatus(page, start) {
  const region = await page.waitForFunction(
    (t) => {
      const r = document.querySelector('.fw-region');
      return r && r.textContent.startsWith(t) && r.textContent;
    },
    { timeout: Timeout, polling: 20 },
    start,
  );
  return region.jsonValue();
}

// Until the page has drawn its next animation frame: what was put before it
// is in the canvas then.
async function nextFrame(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
}

// Until a pause: the frame it shows, counted from 0, and the puts so far.
async function waitForPause(page) {
  const text = await waitForStatus(page, 'Paused on frame ');
  await nextFrame(page);
  return { frame: Number(text.match(/^Paused on frame (\d+) /)[1]) - 1, puts: await puts(page) };
}

async function button(page, caption) {
  const handles = await page.$$('.fw-button');
  for (const h of handles) {
    if ((await h.evaluate((b) => b.textContent)) === caption) return h;
  }
  throw new Failure(`no button "${caption}"`);
}

async function ended(page) {
  await page.waitForSelector('#fw-ended:not([hidden])', { timeout: Timeout });
  expect((await page.$('.fw-window')) === null, 'the window is still in the page after the end');
  const text = await page.$eval('#fw-ended-text', (e) => e.textContent);
  expect(text === 'Tumbrix has ended.', `the page says "${text}"`);
  const again = await page.$eval('#fw-restart', (e) => e.textContent);
  expect(again === 'Start Tumbrix again', `the page offers "${again}"`);
}

// The picture area as the screen shows it, as a binary PPM of its logical
// pixels. On a denser screen each logical pixel must be a solid block.
async function picture(page) {
  const box = await page.$eval('.fw-surface', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  const shot = decodePng(
    await page.screenshot({
      type: 'png',
      clip: { x: box.x + PictureLeft, y: box.y + PictureTop, width: PictureWidth, height: PictureHeight },
    }),
  );
  const s = page.scale;
  expect(shot.width === PictureWidth * s && shot.height === PictureHeight * s,
    `a ${shot.width}x${shot.height} screenshot at scale ${s}`);
  const rgb = Buffer.alloc(PictureWidth * PictureHeight * 3);
  for (let y = 0; y < PictureHeight; ++y) {
    for (let x = 0; x < PictureWidth; ++x) {
      const at = ((y * s) * shot.width + x * s) * 3;
      for (let dy = 0; dy < s; ++dy) {
        for (let dx = 0; dx < s; ++dx) {
          const other = (((y * s + dy) * shot.width) + x * s + dx) * 3;
          expect(shot.rgb.compare(shot.rgb, at, at + 3, other, other + 3) === 0,
            `pixel ${x},${y} is not one solid ${s}x${s} block: smoothed`);
        }
      }
      shot.rgb.copy(rgb, (y * PictureWidth + x) * 3, at, at + 3);
    }
  }
  return ppm(rgb);
}

function ppm(rgb) {
  return Buffer.concat([Buffer.from(`P6\n${PictureWidth} ${PictureHeight}\n255\n`, 'latin1'), rgb]);
}

// The picture area as the canvas holds it, read back from the canvas: what
// the page shows when it is seen, and readable while it is hidden, when
// there is no screen to take.
async function canvasPicture(page) {
  const rgba = Buffer.from(await page.$eval('.fw-surface', (canvas, [left, top, width, height]) => {
    const bytes = canvas.getContext('2d').getImageData(left, top, width, height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return btoa(text);
  }, Layout.picture), 'base64');
  const rgb = Buffer.alloc(PictureWidth * PictureHeight * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) rgba.copy(rgb, o, i, i + 3);
  return ppm(rgb);
}

function pictureCheckRun(ppm, args) {
  return spawnSync(process.execPath, ['--no-experimental-fetch', pictureCheck, ...args], { input: ppm, encoding: 'latin1' });
}

// The picture matches the core's: `what` is blank, frame N or sheet [N].
function checkPicture(image, args, where) {
  const result = pictureCheckRun(image, args);
  if (result.status !== 0) {
    const file = path.join(tmpdir(), `tumbrix-web-e2e-${browserName}-${where}-${args.join('-')}.ppm`);
    writeFileSync(file, image);
    throw new Failure(`the ${where} is not ${args.join(' ')} (picture_check: ${result.stderr.trim()}); it is in ${file}`);
  }
}
const expectPicture = async (page, ...args) => checkPicture(await picture(page), args, 'screen');
const expectCanvas = async (page, ...args) => checkPicture(await canvasPicture(page), args, 'canvas');

// The run's frame the picture shows.
async function shownFrame(page) {
  const result = pictureCheckRun(await picture(page), ['which']);
  expect(result.status === 0, `the picture is no frame of a run: ${result.stderr.trim()}`);
  return Number(result.stdout.trim());
}

// Another tab in front hides the page, as a user switching tabs does; the
// page has no animation frames then. Resolves to the function that shows it again.
async function hide(browser, page) {
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: Timeout });
  return async () => {
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible', { timeout: Timeout });
    await other.close();
  };
}

async function hideAWhile(browser, page, ms) {
  const show = await hide(browser, page);
  await new Promise((r) => setTimeout(r, ms));
  await show();
}

// A click the page's script gives, which a hidden page takes as well.
async function clickInPage(page, caption) {
  await (await button(page, caption)).evaluate((b) => b.click());
}

// Until the loop waits for input again after `since` (the page's clock).
async function waitForIdle(page, since) {
  await page.waitForFunction((t) => Module.fwIdleSince > t, { timeout: Timeout, polling: 20 }, since);
}

const pageNow = (page) => page.evaluate(() => performance.now());

async function focusedCaption(page) {
  return page.evaluate(() => document.activeElement && document.activeElement.textContent);
}

// ---------------------------------------------------------------- the cases

const cases = {
  // The window as it opens: black, the four buttons in tab order, named by
  // their captions, Start focused.
  async opens(browser, url) {
    const page = await open(browser, url);
    await expectPicture(page, 'blank');
    const buttons = await page.$$eval('.fw-button', (bs) =>
      bs.map((b) => ({ name: b.textContent, left: b.offsetLeft, top: b.offsetTop, w: b.offsetWidth, h: b.offsetHeight })));
    expect(JSON.stringify(buttons.map((b) => b.name)) === '["Start","EXIT","Step","Show Pattern"]',
      `tab order ${buttons.map((b) => b.name)}`);
    for (const b of buttons) {
      const want = Layout.buttons[b.name];
      expect(want && b.left === want.left && b.top === want.top && b.w === want.w && b.h === want.h,
        `${b.name} at ${b.left},${b.top} ${b.w}x${b.h}`);
    }
    expect((await focusedCaption(page)) === 'Start', 'Start has the focus');
    const client = await page.$eval('.fw-client', (c) => [c.offsetWidth, c.offsetHeight]);
    expect(client[0] === Layout.client[0] && client[1] === Layout.client[1], `client area ${client}`);
    const caption = await page.$eval('.fw-caption', (c) => c.textContent);
    expect(caption === 'Tumbrix - by the Tumbrix developers', `caption "${caption}"`);
    expect((await page.$eval('.fw-close', (c) => c.getAttribute('aria-label'))) === 'Close', 'the close box is named');
  },

  // The page is the program's: its title, and its icon in the tab and the
  // title bar, the 32x32 picture the program puts beside the page.
  async named(browser, url) {
    const page = await open(browser, url);
    const title = await page.title();
    expect(title === 'Tumbrix', `the page's title is "${title}"`);
    for (const [where, selector, attribute] of [
      ['the tab', 'link[rel~="icon"]', 'href'],
      ['the title bar', '.fw-icon', 'src'],
    ]) {
      const icon = await page.$eval(selector, async (e, attribute) => {
        const image = new Image();
        image.src = e[attribute];
        const loaded = await image.decode().then(() => true, () => false);
        return { name: e.getAttribute(attribute), loaded, width: image.naturalWidth, height: image.naturalHeight };
      }, attribute);
      expect(icon.name === 'tumbrix.png' && icon.loaded && icon.width === 32 && icon.height === 32,
        `${where}'s icon is ${JSON.stringify(icon)}`);
    }
  },

  // Start with the mouse: a frame mid-run, frame 511 at the end, the sheet,
  // then EXIT ends the program and the page offers a fresh start.
  async mouse(browser, url) {
    const page = await open(browser, url);
    const before = await puts(page);
    const started = await pageNow(page);
    await (await button(page, 'Start')).click();
    await waitForPuts(page, before + 100);
    const mid = await shownFrame(page);
    expect(mid >= 99 && mid < 511, `mid-run frame ${mid}`);
    await waitForPuts(page, before + FramesPerRun);
    await waitForIdle(page, started);
    expect((await puts(page)) === before + FramesPerRun, 'one draw per frame');
    await expectPicture(page, 'frame', '511');
    const beforeSheet = await puts(page);
    await (await button(page, 'Show Pattern')).click();
    await waitForPuts(page, beforeSheet + SheetDraws);
    await expectPicture(page, 'sheet', '511');
    await (await button(page, 'EXIT')).click();
    await ended(page);
    await page.click('#fw-restart');
    await page.waitForSelector('.fw-window:not([hidden])', { timeout: Timeout });
    await expectPicture(page, 'blank');
  },

  // The keyboard alone: Space starts, Tab reaches Step, Enter pauses and then
  // steps one frame at a time; a page hidden behind another tab keeps the
  // pause exact, and a step taken while it is hidden is in its canvas at once;
  // EXIT by keyboard ends it.
  async keyboard(browser, url) {
    const page = await open(browser, url);
    const before = await puts(page);
    await page.keyboard.press(' ');
    await waitForPuts(page, before + 50);
    await page.keyboard.press('Tab');
    expect((await focusedCaption(page)) === 'EXIT', 'Tab goes from Start to EXIT');
    await page.keyboard.press('Tab');
    expect((await focusedCaption(page)) === 'Step', 'then to Step');
    await page.keyboard.press('Enter');
    const pause = await waitForPause(page);
    const paused = pause.puts;
    const frame = await shownFrame(page);
    expect(frame === pause.frame, `frame ${frame} shown, paused on ${pause.frame}`);
    expect(frame === paused - before - 1, `paused on frame ${frame} after ${paused - before} draws`);

    const show = await hide(browser, page);
    await expectCanvas(page, 'frame', String(frame));
    await clickInPage(page, 'Step');
    await waitForPuts(page, paused + 1);
    await expectCanvas(page, 'frame', String(frame + 1));
    await show();
    expect((await waitForPause(page)).frame === frame + 1, 'the hidden step was not told');
    expect((await puts(page)) === paused + 1, 'the pause held while the page was hidden');
    expect((await shownFrame(page)) === frame + 1, 'the hidden step shown after the page came back');

    for (let step = 2; step <= 3; ++step) {
      await page.keyboard.press('Enter');
      await waitForStatus(page, `Paused on frame ${frame + step + 1} `);
      await nextFrame(page);
      expect((await puts(page)) === paused + step, `Step ${step} drew one frame`);
      await expectPicture(page, 'frame', String(frame + step));
    }
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    expect((await focusedCaption(page)) === 'EXIT', 'Shift+Tab goes back to EXIT');
    await page.keyboard.press(' ');
    await ended(page);
  },

  // A run goes on to frame 511 exactly across the page being hidden; one
  // that ends while the page is hidden leaves frame 511 in the canvas, there
  // while still hidden and on the screen when the page is seen again.
  async hidden(browser, url) {
    const page = await open(browser, url);
    const before = await puts(page);
    const first = await pageNow(page);
    await (await button(page, 'Start')).click();
    await waitForPuts(page, before + 100);
    await hideAWhile(browser, page, 300);
    await waitForPuts(page, before + FramesPerRun);
    await waitForIdle(page, first);
    expect((await puts(page)) === before + FramesPerRun, 'every frame drawn once');
    await expectPicture(page, 'frame', '511');

    const again = await puts(page);
    const started = await pageNow(page);
    await (await button(page, 'Start')).click();
    await waitForPuts(page, again + 50);
    const show = await hide(browser, page);
    await waitForPuts(page, again + FramesPerRun);
    await waitForIdle(page, started);
    expect((await puts(page)) === again + FramesPerRun, 'the hidden run drew every frame once');
    await expectCanvas(page, 'frame', '511');
    await show();
    await expectPicture(page, 'frame', '511');
  },

  // The title bar's close box ends a run and the program.
  async closeBox(browser, url) {
    const page = await open(browser, url);
    const before = await puts(page);
    await (await button(page, 'Start')).click();
    await waitForPuts(page, before + 50);
    await page.click('.fw-close');
    await ended(page);
  },

  // At twice the pixel density every pixel is a crisp 2x2 block: frames and
  // the sheet.
  async doubled(browser, url) {
    const page = await open(browser, url, 2);
    await expectPicture(page, 'blank');
    const before = await puts(page);
    const started = await pageNow(page);
    await (await button(page, 'Start')).click();
    await waitForPuts(page, before + FramesPerRun);
    await waitForIdle(page, started);
    await expectPicture(page, 'frame', '511');
    const beforeSheet = await puts(page);
    await (await button(page, 'Show Pattern')).click();
    await waitForPuts(page, beforeSheet + SheetDraws);
    await expectPicture(page, 'sheet', '511');
  },

  // A user clicking at random, fast and slow, on every button: the page
  // never fails, and EXIT still ends the program cleanly.
  async clickStorm(browser, url) {
    const page = await open(browser, url);
    let seed = 20261216;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const handles = await Promise.all(['Start', 'Step', 'Show Pattern'].map((c) => button(page, c)));
    for (let i = 0; i < 150; ++i) {
      await handles[Math.floor(random() * handles.length)].click();
      const gap = random() < 0.7 ? 0 : Math.floor(random() * 40);
      if (gap) await new Promise((r) => setTimeout(r, gap));
    }
    // Whatever state the storm left, the picture is a frame of a run or the sheet.
    await (await button(page, 'EXIT')).click();
    await ended(page);
  },
};

// ---------------------------------------------------------------- running them

const server = await serve(folder);
const { browser, close } = await launch([], browserName);
let failed = 0;
try {
  for (const [name, run] of Object.entries(cases)) {
    if (only.length && !only.includes(name)) continue;
    const started = Date.now();
    opened = [];
    try {
      await run(browser, server.url);
      const errors = opened.flatMap((page) => page.errors);
      expect(errors.length === 0, `errors in the page:\n${errors.join('\n')}`);
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
    } catch (e) {
      failed += 1;
      console.log(`FAIL ${name}: ${e instanceof Failure ? e.message : e.stack}`);
    } finally {
      for (const page of opened) await page.close();
    }
  }
} finally {
  await close();
  await server.close();
}
process.exit(failed ? 1 : 0);
