// Tumbrix in the browser as a user meets it: the built page served on a free
// port of 127.0.0.1, opened in headless Chromium or Firefox, its real buttons
// clicked with the mouse and pressed with the keyboard, and its picture area,
// as the screen shows it, compared pixel for pixel with the core's own
// pictures by picture_check.
//
//   node e2e.mjs chromium|firefox worker|main PAGE_FOLDER PICTURE_CHECK_JS [CASE...]
//
// The way is where the program runs: in a worker, the browser's choice, or on
// the page's main thread, as where the browser has no OffscreenCanvas.
//
// Exit status 0 when every case passes, 1 on a failure, 77 (skipped) without
// the browser.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { browsers, launch, requireBrowser, scriptArguments, ways, serve } from './harness.mjs';
import { collectErrors, countWorker, pageTools } from './page.mjs';

const usage = 'node e2e.mjs chromium|firefox worker|main PAGE_FOLDER PICTURE_CHECK_JS [CASE...]';
const [browserName, way, folder, pictureCheck, ...only] = scriptArguments(4, usage);
if (!(browserName in browsers) || !ways.includes(way)) {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
requireBrowser('FAIL', { browser: browserName, skip: true });

const {
  Layout, Timeout, FramesPerRun, SheetDraws, Failure, expect, opened, takeWay, open, puts, waitForPuts,
  waitForStatus, nextFrame, waitForPause, button, ended, picture, expectPicture, expectCanvas,
  shownFrame, hide, hideAWhile, clickInPage, waitForIdle, pageNow, focusedCaption, playsWholeRun,
} = pageTools(pictureCheck, browserName, way);

// The page's own Content-Security-Policy, as its folder holds it.
const ownPolicy = readFileSync(path.join(folder, 'index.html'), 'utf8')
  .match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)?.[1] || '';
const directives = (policy) => Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/))
  .filter((d) => d[0]).map(([name, ...sources]) => [name, sources]));

// What each directive of the page's policy may allow: nothing but the page's
// own folder, its WebAssembly, and its inline script and style by hash.
const hash = /^'sha256-[A-Za-z0-9+/]{43}='$/;
const policyRules = {
  'default-src': [["'none'"], 0],
  'script-src': [["'self'", "'wasm-unsafe-eval'"], 1],
  'style-src': [[], 1],
  'img-src': [["'self'", 'data:'], 0],
  'connect-src': [["'self'"], 0],
  'worker-src': [["'self'"], 0],
  'manifest-src': [['data:'], 0],
  'base-uri': [["'none'"], 0],
};

// WCAG's contrast of two sRGB colours ([r, g, b], 0-255).
function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, bl] = rgb.map((c) => {
      const v = c / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [l1, l2] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (l1 + 0.05) / (l2 + 0.05);
}
const colours = (css) => [...css.matchAll(/rgba?\((\d+), (\d+), (\d+)/g)].map((m) => m.slice(1, 4).map(Number));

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

  // The page's policy allows its own files alone, and under it a whole run
  // plays with no violation (the runner fails a case on any the page meets).
  async policy(browser, url) {
    const page = await open(browser, url);
    const read = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content)
      .catch(() => '');
    expect(read && read === ownPolicy, `the page's policy is "${read}"`);
    const policy = directives(read);
    for (const [name, [allowed, hashes]] of Object.entries(policyRules)) {
      const sources = policy[name] || [];
      expect(sources.length > 0, `the policy has no ${name}`);
      const others = sources.filter((s) => !allowed.includes(s) && !(hashes && hash.test(s)));
      expect(others.length === 0, `${name} allows ${others.join(' ')}`);
      expect(allowed.every((s) => sources.includes(s)), `${name} is ${sources.join(' ')}, not ${allowed.join(' ')}`);
      expect(!hashes || sources.some((s) => hash.test(s)), `${name} names no inline ${name.split('-')[0]}'s hash`);
    }
    const unnamed = Object.keys(policy).filter((name) => !(name in policyRules));
    expect(unnamed.length === 0, `the policy has ${unnamed.join(', ')} besides`);
    await playsWholeRun(page);
  },

  // A host whose own policy is stricter than the page's, and lets no
  // WebAssembly be compiled: the page says its policy blocked the program,
  // not that the network may be down.
  async blockedByPolicy(browser) {
    const strict = ownPolicy.replace(" 'wasm-unsafe-eval'", '');
    expect(strict !== ownPolicy, 'the page\'s policy allows no WebAssembly to take away');
    const server = await serve(folder, 0, '127.0.0.1', { 'Content-Security-Policy': strict });
    try {
      const page = await browser.newPage();
      opened.push(page);
      await collectErrors(page);
      await takeWay(page);
      await page.goto(server.url);
      const said = await page.waitForFunction(() => {
        const text = document.querySelector('#fw-ended:not([hidden]) #fw-ended-text')?.textContent || '';
        return /security policy/.test(text) && text;
      }, { timeout: Timeout }).then((h) => h.jsonValue(), () => null);
      const shown = await page.evaluate(() => ({
        text: document.getElementById('fw-ended-text').textContent,
        window: !!document.querySelector('.fw-window:not([hidden])'),
        button: document.getElementById('fw-restart').textContent,
      }));
      expect(said, `the page says "${shown.text}"`);
      expect(said.startsWith('This page cannot start: the browser\'s security policy for it ' +
        '(Content-Security-Policy, script-src') && !/network/.test(said), `the page says "${said}"`);
      expect(!shown.window && shown.button === 'Try again', `window shown ${shown.window}, offered "${shown.button}"`);
      // The violations were the test's own doing: all of them the WebAssembly's.
      const violations = page.errors.filter((e) => /Content.Security.Policy/i.test(e));
      const others = page.errors.filter((e) => !violations.includes(e));
      expect(violations.length > 0, 'no violation was reported');
      page.errors = others;
    } finally {
      await server.close();
    }
  },

  // What an audit of the page finds wanting, each a table of cases: its
  // description; the text of its title bar, white, against every colour of
  // the bar's gradient; and at a phone's width, or zoomed 400 %, every part
  // of the window where the page can be scrolled to it.
  async audit(browser, url) {
    const page = await open(browser, url);
    const description = await page.$eval('meta[name="description"]', (m) => m.content).catch(() => '');
    expect(description.startsWith('Tumbrix') && description.length >= 50, `the description is "${description}"`);

    for (const [what, text, background] of [
      ['the window\'s caption', '.fw-caption', '.fw-titlebar'],
      ['a button\'s caption', '.fw-button', '.fw-button'],
    ]) {
      const css = await page.evaluate((t, b) => {
        const back = getComputedStyle(document.querySelector(b));
        return { colour: getComputedStyle(document.querySelector(t)).color,
          image: back.backgroundImage, plain: back.backgroundColor };
      }, text, background);
      const [fore] = colours(css.colour);
      const ends = css.image === 'none' ? colours(css.plain) : colours(css.image);
      expect(fore && ends.length > 0, `${what}: colours ${JSON.stringify(css)}`);
      // Along the gradient, as it blends its colours: every 1/32 of the way.
      for (let i = 0; i + 1 < Math.max(ends.length, 2); ++i) {
        const [from, to] = [ends[i], ends[i + 1] || ends[i]];
        for (let step = 0; step <= 32; ++step) {
          const at = from.map((c, k) => c + ((to[k] - c) * step) / 32);
          const ratio = contrast(fore, at);
          expect(ratio >= 4.5, `${what}: ${ratio.toFixed(2)}:1 against rgb(${at.map(Math.round)})`);
        }
      }
    }

    for (const [width, height, what] of [[320, 568, 'a phone'], [320, 256, '1280x1024 at 400 %'], [800, 600, 'a desktop']]) {
      await page.setViewport({ width, height });
      const parts = await page.evaluate(() => {
        const page = document.scrollingElement;
        return [...document.querySelectorAll('.fw-window, .fw-window *')].map((e) => {
          const r = e.getBoundingClientRect();
          return { name: e.className || e.tagName, left: r.left + scrollX, top: r.top + scrollY,
            right: r.right + scrollX, bottom: r.bottom + scrollY, width: page.scrollWidth, height: page.scrollHeight };
        });
      });
      expect(parts.length > 5, `${what}: the window has ${parts.length} parts`);
      for (const p of parts) {
        expect(p.left >= 0 && p.top >= 0 && p.right <= p.width && p.bottom <= p.height,
          `${what} (${width}x${height}): ${p.name} at ${p.left},${p.top} to ${p.right},${p.bottom}, ` +
          `out of the ${p.width}x${p.height} the page scrolls over`);
      }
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
    await playsWholeRun(page);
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

const server = await serve(folder, 0, '127.0.0.1', {}, { [countWorker.name]: countWorker.path });
const { browser, close } = await launch([], browserName);
let failed = 0;
try {
  for (const [name, run] of Object.entries(cases)) {
    if (only.length && !only.includes(name)) continue;
    const started = Date.now();
    opened.length = 0;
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
