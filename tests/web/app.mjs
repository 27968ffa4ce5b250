// The page as an app: installable, kept for use offline, replaced by a new
// build, and never started from two builds' files. Each case serves the
// page's folder with Python's own static server, as the plainest host does,
// and opens it in a browser of its own.
//
//   node app.mjs chromium|firefox worker|main CASE PAGE_FOLDER PICTURE_CHECK_JS
//
// CASE is one of the cases below; the way is where the program runs, as in
// e2e.mjs. The builds a case serves besides the real one are made from it by
// make_page.mjs, each with a mark in its index.js and in its index.wasm, so
// that the case sees which build's program ran, and with count_worker.js at
// the end of its index.js, so that it sees that in the program's worker too.
// Exit status 0 when the case passes, 1 on a failure, 77 (skipped), saying
// why, without the browser or where the browser cannot make the check.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng } from '../../packaging/web/png.mjs';
import { browsers, launch, requireBrowser, scriptArguments, ways, servePlainly, skipStatus } from './harness.mjs';
import { collectErrors, countWorker, pageTools, watchWorkers } from './page.mjs';

const usage = 'node app.mjs chromium|firefox worker|main CASE PAGE_FOLDER PICTURE_CHECK_JS';
const [browserName, way, caseName, folder, pictureCheck] = scriptArguments(5, usage);
if (!(browserName in browsers) || !ways.includes(way)) {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
requireBrowser('FAIL', { browser: browserName, skip: true });

// The checks a browser cannot make, and why.
const cannot = {
  installable: { firefox: 'Firefox installs no page as an app, and its protocol has no installability check' },
};
if (cannot[caseName]?.[browserName]) {
  console.log(`SKIP: ${cannot[caseName][browserName]}`);
  process.exit(skipStatus);
}

// The program's worker, if any, is started as the page starts it: the builds
// the cases count in carry what counts there.
const { Timeout, Failure, expect, opened, takeWay, open, playsWholeRun } =
  pageTools(pictureCheck, browserName, way, null);
const makePage = fileURLToPath(new URL('../../packaging/web/make_page.mjs', import.meta.url));
const iconName = 'tumbrix';
const work = mkdtempSync(path.join(tmpdir(), `tumbrix-app-${browserName}-`));

// ---------------------------------------------------------------- builds

// The id a build's worker names its cache by.
const buildOf = (dir) => readFileSync(path.join(dir, 'service-worker.js'), 'utf8').match(/"build": "(\w+)"/)[1];

// The page's description, as the real build gave it.
const description = readFileSync(path.join(folder, 'index.html'), 'utf8')
  .match(/<meta name="description" content="([^"]*)">/)[1].replace(/&#(\d+);/g, (_, c) => String.fromCharCode(c));

// A wasm custom section: ignored by the program, readable by whoever compiles it.
function customSection(name, text) {
  const leb = (n) => {
    const bytes = [];
    do {
      bytes.push((n & 0x7f) | (n > 0x7f ? 0x80 : 0));
      n >>>= 7;
    } while (n);
    return Buffer.from(bytes);
  };
  const body = Buffer.concat([leb(name.length), Buffer.from(name), Buffer.from(text)]);
  return Buffer.concat([Buffer.from([0]), leb(body.length), body]);
}

// Another build of the page, marked `mark`: the real one's program with the
// mark added, made into a page as the build makes it.
function makeBuild(mark) {
  const dir = path.join(work, `build-${mark}`);
  mkdirSync(dir);
  writeFileSync(path.join(dir, 'index.js'),
    `${readFileSync(path.join(folder, 'index.js'), 'utf8')}\nself.testScriptBuild = '${mark}';\n` +
    readFileSync(countWorker.path, 'utf8'));
  writeFileSync(path.join(dir, 'index.wasm'),
    Buffer.concat([readFileSync(path.join(folder, 'index.wasm')), customSection('test-build', mark)]));
  const made = spawnSync(process.execPath, [makePage, dir, iconName, path.join(folder, `${iconName}.png`), description],
    { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`make_page.mjs failed: ${made.stderr}`);
  return { mark, dir, build: buildOf(dir) };
}

// What the server holds: `files` (name → folder) copied over what it held,
// as a host being given a new build file by file is.
const site = path.join(work, 'site');
mkdirSync(site);
function put(files) {
  for (const [name, from] of Object.entries(files)) cpSync(path.join(from, name), path.join(site, name));
}
const wholeBuild = ['index.html', 'index.js', 'index.wasm', 'service-worker.js', `${iconName}.png`,
  `${iconName}-192.png`, `${iconName}-512.png`];
const all = (from) => Object.fromEntries(wholeBuild.map((name) => [name, from.dir || from]));

// ---------------------------------------------------------------- the page

// Before any of the page's own script: which build's program runs (the
// marks), and the page's registration of its worker.
function watchBuilds() {
  window.testWasmBuilds = [];
  const record = (result) => {
    const module = result.module || result;
    for (const section of WebAssembly.Module.customSections(module, 'test-build')) {
      window.testWasmBuilds.push(new TextDecoder().decode(section));
    }
    return result;
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) { return original.apply(this, args).then(record); };
  }
  if (window.ServiceWorkerContainer) {
    const register = ServiceWorkerContainer.prototype.register;
    ServiceWorkerContainer.prototype.register = function (...args) {
      window.testRegistered = register.apply(this, args);
      return window.testRegistered;
    };
  }
}

async function visit(browser, url) {
  const page = await browser.newPage();
  opened.push(page);
  await takeWay(page);
  await page.evaluateOnNewDocument(watchBuilds);
  await page.evaluateOnNewDocument(watchWorkers, null);
  await page.setViewport({ width: 800, height: 600 });
  await collectErrors(page);
  await page.goto(url);
  return page;
}

// Until the page has started its program (its window shown) or said that it
// cannot; resolves to what it did, and which build's index.js and index.wasm ran.
async function outcome(page) {
  await page.waitForSelector('.fw-window:not([hidden]), #fw-ended:not([hidden])', { timeout: Timeout });
  return page.evaluate(() => ({
    started: !!document.querySelector('.fw-window:not([hidden])'),
    said: document.querySelector('#fw-ended:not([hidden])')?.textContent.trim().replace(/\s+/g, ' ') || '',
    script: window.testScriptBuild || null,
    wasm: window.testWasmBuilds.join(),
  }));
}

async function expectStarted(page, mark) {
  const did = await outcome(page);
  expect(did.started && did.script === mark && did.wasm === mark,
    `the page did not start build ${mark} whole: ${JSON.stringify(did)}`);
}

async function expectRefused(page) {
  const did = await outcome(page);
  // Firefox tells each file it refused as an error in the page.
  page.errors = page.errors.filter((e) => !/integrity attribute/.test(e));
  expect(!did.started && did.wasm === '' && did.said.startsWith('This page cannot start: its files could not ' +
    'all be loaded from one version of it.'), `the page did not say it cannot start: ${JSON.stringify(did)}`);
}

// Until the worker the page registered, and any new one on the server, is
// either in use or given up; resolves to whether a worker is in use, and the
// names of the page's caches.
async function workerSettled(page) {
  await page.waitForFunction(() => window.testRegistered, { timeout: Timeout });
  return page.evaluate(async () => {
    const settled = (worker) => new Promise((resolve) => {
      const check = () => {
        if (worker.state === 'activated' || worker.state === 'redundant') resolve();
      };
      worker.addEventListener('statechange', check);
      check();
    });
    const settledAll = (registration) =>
      Promise.all([registration.installing, registration.waiting, registration.active].filter((w) => w).map(settled));
    const registered = await window.testRegistered.catch(() => null);
    if (registered) await settledAll(registered);
    // The server's worker, looked at now rather than whenever the browser would.
    const registration = await navigator.serviceWorker.getRegistration();
    if (registration) {
      await registration.update().catch(() => {});
      await settledAll(registration);
    }
    return { active: !!(registration && registration.active), caches: (await caches.keys()).sort() };
  });
}

async function expectCaches(page, ...builds) {
  const { active, caches } = await workerSettled(page);
  expect(active === (builds.length > 0), `a worker is ${active ? '' : 'not '}active`);
  expect(caches.length === builds.length && builds.every((b, i) => caches[i].endsWith(` ${b.build}`)),
    `caches ${JSON.stringify(caches)}, not those of ${builds.map((b) => b.mark || b.build).join(', ') || 'none'}`);
}

// Stops the server and makes sure nothing answers at its address.
async function goOffline(server) {
  await server.stop();
  const answered = await fetch(server.url).then(() => true, () => false);
  expect(!answered, `the server still answers at ${server.url}`);
}


// The manifest as the page links it: a data: address, read here, as the
// page's policy lets no script of the page fetch one.
async function manifestOf(page) {
  const link = await page.evaluate(() => {
    const manifest = document.querySelector('link[rel="manifest"]');
    return manifest && { href: manifest.href, title: document.title };
  });
  if (!link) return null;
  const data = link.href.match(/^data:application\/manifest\+json,(.*)$/);
  expect(data, `the manifest is at ${link.href.slice(0, 80)}, not a data: address`);
  return { ...link, manifest: JSON.parse(decodeURIComponent(data[1])) };
}

// The page's folder served under a path of its own, as a site may hold it.
const subPath = 'apps/tumbrix/';
function putUnderSubPath() {
  const dir = path.join(site, subPath);
  mkdirSync(dir, { recursive: true });
  cpSync(folder, dir, { recursive: true });
}

// The program's icon, enlarged by whole pixels on a black square, is what
// `bytes` shows: returns the enlarged picture's width, or fails.
function expectEnlargedIcon(bytes, size, what) {
  const icon = decodePng(readFileSync(path.join(folder, `${iconName}.png`)));
  const shown = decodePng(bytes);
  expect(shown.width === size && shown.height === size, `${what} is ${shown.width}x${shown.height}`);
  for (let scale = Math.floor(size / icon.width); scale >= 1; --scale) {
    const margin = (size - icon.width * scale) / 2;
    let same = Number.isInteger(margin);
    for (let y = 0; same && y < size; ++y) {
      for (let x = 0; same && x < size; ++x) {
        const ix = Math.floor((x - margin) / scale), iy = Math.floor((y - margin) / scale);
        const inside = ix >= 0 && iy >= 0 && ix < icon.width && iy < icon.height;
        const want = inside ? icon.rgb.subarray((iy * icon.width + ix) * 3, (iy * icon.width + ix) * 3 + 3)
          : Buffer.alloc(3);
        same = want.equals(shown.rgb.subarray((y * size + x) * 3, (y * size + x) * 3 + 3));
      }
    }
    if (same) return icon.width * scale;
  }
  throw new Failure(`${what} is not the program's icon enlarged by whole pixels`);
}

// ---------------------------------------------------------------- the cases

const cases = {
  // Chromium finds nothing that keeps the page, served from a path of its
  // own, from being installed, and reads the page's manifest to find that.
  async installable(browser, server) {
    putUnderSubPath();
    const page = await visit(browser, server.url + subPath);
    expect((await outcome(page)).started, 'the page did not start');
    const link = await manifestOf(page);
    expect(link, 'the page links no manifest');
    await workerSettled(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    expect(installabilityErrors.length === 0, `not installable: ${JSON.stringify(installabilityErrors)}`);
    const read = await session.send('Page.getAppManifest');
    expect(read.url === link.href && read.errors.length === 0 && JSON.parse(read.data).name === 'Tumbrix',
      `Chromium read ${JSON.stringify(read).slice(0, 500)}`);
  },

  // The manifest: the program's title, a window of its own in black, the
  // folder it is served from as its start and scope, and the program's icon
  // at 192 and 512 pixels, crisp, the maskable one inside the circle a
  // system may cut it to.
  async manifest(browser, server) {
    putUnderSubPath();
    const url = server.url + subPath;
    const page = await visit(browser, url);
    expect((await outcome(page)).started, 'the page did not start');
    const link = await manifestOf(page);
    expect(link, 'the page links no manifest');
    const { manifest, title } = link;
    expect(title === 'Tumbrix' && manifest.name === title, `named "${manifest.name}", the page "${title}"`);
    for (const [field, want] of [['display', 'standalone'], ['background_color', '#000000'],
      ['theme_color', '#000000'], ['start_url', url], ['scope', url]]) {
      expect(manifest[field] === want, `${field} is ${JSON.stringify(manifest[field])}, not ${want}`);
    }
    const icons = manifest.icons || [];
    expect(JSON.stringify(icons.map((i) => i.sizes).sort()) === '["192x192","512x512"]',
      `icons of ${icons.map((i) => i.sizes)}`);
    expect(icons.filter((i) => i.purpose === 'maskable').length === 1, 'not one maskable icon');
    for (const icon of icons) {
      const bytes = Buffer.from(await page.evaluate(async (src) => {
        const data = new Uint8Array(await (await fetch(src)).arrayBuffer());
        return btoa(String.fromCharCode(...data));
      }, icon.src), 'base64');
      const size = Number(icon.sizes.split('x')[0]);
      const width = expectEnlargedIcon(bytes, size, `the ${icon.sizes} icon`);
      if (icon.purpose === 'maskable') {
        expect(width * Math.SQRT2 <= size * 0.8,
          `the maskable icon's picture, ${width} pixels wide, leaves the circle a system may cut it to`);
      } else {
        expect(width === size, `the ${icon.sizes} icon's picture is ${width} pixels wide, with a margin`);
      }
    }
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    expect(scope === url, `the worker's scope is ${scope}`);
  },

  // After one visit the server is gone: the page comes back from what it
  // kept, with its window and icon, and plays a whole run exactly.
  async offline(browser, server) {
    const a = makeBuild('A');
    put(all(a));
    const page = await open(browser, server.url, 1, (p) => p.evaluateOnNewDocument(watchBuilds));
    await expectCaches(page, a);
    await goOffline(server);
    await page.reload();
    expect((await outcome(page)).started, 'the page did not start with no server');
    const icon = await page.$eval('.fw-icon', async (image) => {
      await image.decode().catch(() => {});
      return image.naturalWidth;
    });
    expect(icon === 32, 'the title bar\'s icon did not load with no server');
    await playsWholeRun(page);
  },

  // A new build on the server: the next visit runs it, its worker keeps it
  // and deletes the old one's cache, and with no server it is the new build
  // that starts.
  async update(browser, server) {
    const [a, b] = [makeBuild('A'), makeBuild('B')];
    put(all(a));
    const page = await visit(browser, server.url);
    await expectStarted(page, 'A');
    await expectCaches(page, a);
    put(all(b));
    await page.reload();
    await expectStarted(page, 'B');
    await expectCaches(page, b);
    await goOffline(server);
    await page.reload();
    await expectStarted(page, 'B');
  },

  // Two builds' files on the server at once, as while a new build goes up
  // file by file: the page starts one whole build, or says it cannot, and a
  // build it kept stays whole. Each mix is served afresh and visited in a
  // browser context of its own, which keeps no worker, cache or storage of
  // the mixes before it.
  async mixed(browser) {
    const [a, b] = [makeBuild('A'), makeBuild('B')];
    const mixes = [
      // What the server holds, whether a visit before found build A whole,
      // and what the page does then.
      { server: { ...all(a), 'index.js': b.dir }, kept: false, then: 'refused' },
      { server: { ...all(b), 'index.wasm': a.dir }, kept: false, then: 'refused' },
      { server: { ...all(b), 'index.wasm': a.dir }, kept: true, then: 'refused' },
      { server: { ...all(a), 'index.js': b.dir }, kept: true, then: 'A' },
      { server: { ...all(a), 'service-worker.js': b.dir }, kept: true, then: 'A' },
    ];
    for (const mix of mixes) {
      const fromB = wholeBuild.filter((file) => mix.server[file] === b.dir);
      const [most, few] = fromB.length * 2 > wholeBuild.length
        ? ['B', wholeBuild.filter((file) => !fromB.includes(file))] : ['A', fromB];
      const name = `${mix.kept ? 'build A kept, then ' : ''}build ${most} with build ${most === 'A' ? 'B' : 'A'}'s ${few.join(', ')}`;
      const server = await servePlainly(site);
      const fresh = await browser.createBrowserContext();
      try {
        if (mix.kept) {
          put(all(a));
          const first = await visit(fresh, server.url);
          await expectStarted(first, 'A');
          await expectCaches(first, a);
          await first.close();
        }
        put(mix.server);
        const page = await visit(fresh, server.url);
        if (mix.then === 'refused') await expectRefused(page);
        else await expectStarted(page, mix.then);
        // A build the page kept stays, whole: with no server it starts.
        await expectCaches(page, ...(mix.kept ? [a] : []));
        if (mix.kept) {
          await goOffline(server);
          await page.reload();
          await expectStarted(page, 'A');
        }
        console.log(`ok   ${name}: ${mix.then === 'refused' ? 'said it cannot start' : `started build ${mix.then}`}`);
      } catch (e) {
        if (e instanceof Failure) e.message = `${name}: ${e.message}`;
        throw e;
      } finally {
        await fresh.close();
        await server.stop();
      }
    }
  },
};

// ---------------------------------------------------------------- running it

const run = cases[caseName];
if (!run) {
  console.error(`usage: ${usage}\ncases: ${Object.keys(cases).join(' ')}`);
  rmSync(work, { recursive: true, force: true });
  process.exit(2);
}
const server = await servePlainly(site);
const { browser, close } = await launch([], browserName);
let failed = false;
const started = Date.now();
try {
  await run(browser, server);
  const errors = opened.flatMap((page) => page.errors);
  expect(errors.length === 0, `errors in the page:\n${errors.join('\n')}`);
  console.log(`ok   ${caseName} (${Date.now() - started} ms)`);
} catch (e) {
  failed = true;
  console.log(`FAIL ${caseName}: ${e instanceof Failure ? e.message : e.stack}`);
  console.log(`The server's log:\n${server.log()}`);
} finally {
  await close();
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
