// The real page as the browser tests drive it: opened at a size whose
// pixels land whole, its buttons found by caption, the program's progress
// waited for by what it tells (its puts, its status, its loop going idle),
// and its picture area, as the screen or the canvas shows it, compared pixel
// for pixel with the core's own pictures by picture_check.
//
//   const { open, expectPicture, ... } = pageTools(PICTURE_CHECK_JS, BROWSER_NAME);
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng } from '../../packaging/web/png.mjs';
import { firefoxSnapshotTimeout, takeWay as takeWayOf } from './harness.mjs';

// Before any of the page's own script: each Content-Security-Policy
// violation the page meets is said on its console, where the browsers tell
// their own.
function reportViolations() {
  document.addEventListener('securitypolicyviolation', (e) => {
    console.error(`Content-Security-Policy violation: ${e.effectiveDirective} blocked ` +
      `${e.blockedURI || 'inline'} at ${e.sourceFile}:${e.lineNumber}`);
  });
}

// Gathers what goes wrong in `page` into page.errors: uncaught exceptions and
// every Content-Security-Policy violation.
export async function collectErrors(page) {
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.stack || String(e)));
  page.on('console', (message) => {
    if (/Content.Security.Policy/i.test(message.text())) page.errors.push(message.text());
  });
  await page.evaluateOnNewDocument(reportViolations);
}

// Before any of the page's own script: what the program's worker tells of
// itself (count_worker.js) is taken from its messages before the page sees
// them, into what countProgram and app.mjs's watchBuilds keep. With
// `wrapper`, the worker is started through that script, served beside the
// page, which then loads the program's.
export function watchWorkers(wrapper) {
  if (window.testWorkers !== undefined) return;
  window.testWorkers = 0;
  const RealWorker = window.Worker;
  window.Worker = function (url, options) {
    ++window.testWorkers;
    const program = new URL(url, location.href).href;
    const joined = wrapper && `${wrapper}${wrapper.includes('?') ? '&' : '?'}program=${encodeURIComponent(program)}`;
    const worker = new RealWorker(joined || url, options);
    worker.addEventListener('message', (e) => {
      const told = e.data && e.data.test;
      if (!told) return;
      e.stopImmediatePropagation();
      if (told.put) window.testPuts = (window.testPuts || 0) + 1;
      if (told.idle) window.testIdleSince = performance.now();
      if (told.counted) (window.testCounted ||= []).push(told.counted);
      if (told.builds) (window.testWasmBuilds ||= []).push(...told.builds);
      if ('canvas' in told) window.testCanvasRead(told.canvas);
      if (told.counts) window.testCountsRead(told.counts);
    });
    window.testWorker = worker;
    return worker;
  };
  window.Worker.prototype = RealWorker.prototype;
}

// The script the tests serve beside the page as its worker's, and its name there.
export const countWorker = { name: 'count-worker.js', path: fileURLToPath(new URL('count_worker.js', import.meta.url)) };

// `way` is where the program runs: 'worker' (the browser's choice where it
// can) or 'main', the page's main thread, forced from outside. The worker is
// started through `workerScript`, served beside the page, or, with null, as
// the page starts it.
export function pageTools(pictureCheck, browserName, way = 'worker', workerScript = countWorker.name) {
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
  const opened = [];

  // Before any of the page's own script: the program's calls out to the page
  // it put its picture by and waited for input by, counted where the program
  // meets the page, its WebAssembly imports (found by the page's names for
  // them), in the page or in its worker (count_worker.js, through
  // watchWorkers). window.testPuts is how many pictures the program put;
  // window.testIdleSince when its loop last went idle (the page's clock):
  // Asyncify calls the wait once as the program goes to sleep in it and
  // again as it wakes, so every other call is the loop going idle.
  function countProgram() {
    window.testPuts = 0;
    window.testCounted = [];
    const counted = {
      _fw_web_put: (call) => function (...args) {
        ++window.testPuts;
        return call.apply(this, args);
      },
      _fw_web_wait_event: (call) => {
        let calls = 0;
        return function (...args) {
          const result = call.apply(this, args);
          if (calls++ % 2 === 0) window.testIdleSince = performance.now();
          return result;
        };
      },
    };
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = function (source, imports, ...rest) {
      for (const module of Object.values(imports || {})) {
        for (const [name, call] of Object.entries(module)) {
          if (typeof call === 'function' && counted[call.name]) {
            window.testCounted.push(call.name);
            module[name] = counted[call.name](call);
          }
        }
      }
      return instantiate.call(this, source, imports, ...rest);
    };
  }

  const takeWay = (page) => takeWayOf(page, way);

  // `prepare` is given the page before it goes to `url`.
  async function open(browser, url, scale = 1, prepare = async () => {}) {
    const page = await browser.newPage();
    opened.push(page);
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: scale });
    await collectErrors(page);
    await takeWay(page);
    await page.evaluateOnNewDocument(countProgram);
    await page.evaluateOnNewDocument(watchWorkers, workerScript);
    await prepare(page);
    await page.goto(url);
    await page.waitForSelector('.fw-window:not([hidden])', { timeout: Timeout });
    const counted = await page.evaluate(() => window.testCounted.sort().join());
    expect(counted === '_fw_web_put,_fw_web_wait_event', `the program's imports counted: ${counted || 'none'}`);
    // A canvas handed over to a worker gives the page no context of its own.
    const [workers, handedOver] = await page.$eval('.fw-surface', (c) => {
      try {
        c.getContext('2d');
        return [window.testWorkers, false];
      } catch {
        return [window.testWorkers, true];
      }
    });
    expect(handedOver === (way === 'worker') && workers === (way === 'worker' ? 1 : 0),
      `the program runs ${handedOver ? 'in a worker' : 'beside the page'} (${workers} workers), not ${way === 'worker' ? 'in a worker' : 'beside the page'}`);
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

  const puts = (page) => page.evaluate(() => window.testPuts);

  async function waitForPuts(page, count) {
    await page.waitForFunction((n) => window.testPuts >= n, { timeout: Timeout, polling: 20 }, count);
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
  // Firefox (ESR 153) paints a canvas that a worker owns into a screenshot
  // from a read it asks of the worker, the page's main thread waiting for the
  // answer. Now and then the worker is itself waiting on the main thread as it
  // hands its canvas a new frame (here one screenshot in about 240 taken
  // during runs, always in the page's first run); neither moves until Firefox
  // gives up on the read, and the canvas is then painted empty. Such a screenshot, known by that wait, is taken
  // again; a picture that is wrong without it fails as it is.
  async function screenshot(page, options) {
    for (let tries = 1; ; ++tries) {
      const started = performance.now();
      const png = await page.screenshot(options);
      const gaveUp = browserName === 'firefox' && way === 'worker' &&
        performance.now() - started >= firefoxSnapshotTimeout;
      if (!gaveUp) return png;
      expect(tries < 3, `Firefox gave up reading the worker's canvas for ${tries} screenshots in a row`);
    }
  }

  async function picture(page) {
    const box = await page.$eval('.fw-surface', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    const shot = decodePng(await screenshot(page, {
      type: 'png',
      clip: { x: box.x + PictureLeft, y: box.y + PictureTop, width: PictureWidth, height: PictureHeight },
    }));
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
  // there is no screen to take. A canvas handed over to the program's worker
  // is read there (count_worker.js).
  async function canvasPicture(page) {
    const rgba = Buffer.from(await page.$eval('.fw-surface', async (canvas, rect) => {
      const bytes = window.testWorker
        ? await new Promise((resolve) => {
          window.testCanvasRead = resolve;
          window.testWorker.postMessage({ test: { read: rect } });
        })
        : canvas.getContext('2d').getImageData(...rect).data;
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

  // A picture that failed its check, kept for whoever reads the failure.
  function keep(image, name) {
    const file = path.join(tmpdir(), `tumbrix-web-e2e-${browserName}-${way}-${name}.ppm`);
    writeFileSync(file, image);
    return file;
  }

  // The picture matches the core's: `what` is blank, frame N or sheet [N].
  function checkPicture(image, args, where) {
    const result = pictureCheckRun(image, args);
    if (result.status !== 0) {
      const file = keep(image, `${where}-${args.join('-')}`);
      throw new Failure(`the ${where} is not ${args.join(' ')} (picture_check: ${result.stderr.trim()}); it is in ${file}`);
    }
  }
  const expectPicture = async (page, ...args) => checkPicture(await picture(page), args, 'screen');
  const expectCanvas = async (page, ...args) => checkPicture(await canvasPicture(page), args, 'canvas');

  // The run's frame the picture shows.
  async function shownFrame(page) {
    const image = await picture(page);
    const result = pictureCheckRun(image, ['which']);
    if (result.status !== 0) {
      throw new Failure(`picture_check which: ${result.stderr.trim()}; the screen's picture is in ` +
        keep(image, 'screen-which'));
    }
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
    await page.waitForFunction((t) => window.testIdleSince > t, { timeout: Timeout, polling: 20 }, since);
  }

  const pageNow = (page) => page.evaluate(() => performance.now());

  // A whole run from Start: every frame drawn once, frame 511 on the screen.
  async function playsWholeRun(page) {
    await expectPicture(page, 'blank');
    const before = await puts(page);
    const started = await pageNow(page);
    await (await button(page, 'Start')).click();
    await waitForPuts(page, before + FramesPerRun);
    await waitForIdle(page, started);
    expect((await puts(page)) === before + FramesPerRun, 'one draw per frame');
    await expectPicture(page, 'frame', '511');
  }

  async function focusedCaption(page) {
    return page.evaluate(() => document.activeElement && document.activeElement.textContent);
  }

  return {
    Layout,
    Timeout,
    FramesPerRun,
    SheetDraws,
    Failure,
    expect,
    opened,
    takeWay,
    open,
    puts,
    waitForPuts,
    waitForStatus,
    nextFrame,
    waitForPause,
    button,
    ended,
    picture,
    canvasPicture,
    checkPicture,
    expectPicture,
    expectCanvas,
    shownFrame,
    hide,
    hideAWhile,
    clickInPage,
    waitForIdle,
    pageNow,
    playsWholeRun,
    focusedCaption,
  };
}
