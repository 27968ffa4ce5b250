// What every browser test needs: the page's folder served on a free port of
// 127.0.0.1 by a server of the test's own, and Debian's Chromium or Firefox
// ESR, headless, with a profile and a driver's port of its own, or a context of
// its own in a browser its program's tests share. Nothing here downloads a
// browser.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// The browsers the tests drive, by the name puppeteer knows them by: Chromium
// through the DevTools protocol, Firefox through WebDriver BiDi.
export const browsers = {
  chromium: { title: 'Chromium', path: process.env.TUMBRIX_CHROMIUM || '/usr/bin/chromium', package: 'chromium' },
  firefox: { title: 'Firefox', path: process.env.TUMBRIX_FIREFOX || '/usr/bin/firefox-esr', package: 'firefox-esr' },
};
// CTest's SKIP_RETURN_CODE for a test whose browser is not installed.
export const skipStatus = 77;

// How long Firefox waits for a worker to answer a read of a canvas the worker
// owns, which is how it paints that canvas into a screenshot (see picture() in
// page.mjs). Its own default, 10 s, is a stall a test need not sit through.
export const firefoxSnapshotTimeout = 2000;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Serves `root` as a static folder; resolves to {url, close}. Port 0 lets
// the system pick a free one. `headers` go with every file, as a host may
// add its own (a Content-Security-Policy, say). `beside` serves more files as
// if in the folder: {name: file}.
export function serve(folder, port = 0, host = '127.0.0.1', headers = {}, beside = {}) {
  const root = path.resolve(folder);
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const extra = beside[name.slice(1)];
    const file = extra || path.join(root, path.normalize(name));
    if (!extra && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ...headers,
      });
      response.end(body);
    } catch {
      response.writeHead(404).end('not found');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      resolve({
        url: `http://${host}:${bound}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Serves `folder` as the plainest host does: Python's own static server,
// which sends no caching headers but a file's time, on a free port of
// 127.0.0.1. Resolves to {url, stop, log}: stop() ends the server, so that
// nothing answers at its address; log() is what it told of each request.
export function servePlainly(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '', told = '';
  server.stderr.on('data', (chunk) => { told += chunk; });
  const exited = new Promise((resolve) => server.once('exit', resolve));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    exited.then((status) => reject(new Error(`python3 -m http.server ended (${status}): ${told}`)));
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = said.match(/ port (\d+) /);
      if (!port) return;
      server.stdout.removeAllListeners('data');
      server.stdout.resume();
      resolve({
        url: `http://127.0.0.1:${port[1]}/`,
        stop: async () => {
          if (server.exitCode === null && server.signalCode === null) server.kill();
          await exited;
        },
        log: () => told,
      });
    });
  });
}

// Ends the script when the browser is not there to drive: failing, as the
// setup (scripts/install-deps.sh) installs it, or, with `skip`, skipped
// (skipStatus), saying why.
export function requireBrowser(who = 'FAIL', { browser = 'chromium', skip = false } = {}) {
  const { title, path: executable, package: name } = browsers[browser];
  const probe = spawnSync(executable, ['--version'], { encoding: 'utf8' });
  if (probe.error || probe.status !== 0) {
    console.error(`${skip ? 'SKIP' : who}: no ${title} at ${executable} (package ${name})`);
    process.exit(skip ? skipStatus : 1);
  }
}

// Where a page runs its program: 'worker', the browser's choice where it has
// an OffscreenCanvas, or 'main', the page's main thread.
export const ways = ['worker', 'main'];

// Before any of the page's own script, on the main thread way: the page is
// given no OffscreenCanvas to hand over, as a browser without one gives none.
export async function takeWay(page, way) {
  if (way !== 'main') return;
  await page.evaluateOnNewDocument(() => {
    delete window.OffscreenCanvas;
    delete HTMLCanvasElement.prototype.transferControlToOffscreen;
  });
}

// The script's arguments, at least `needed` of them; else its usage, and status 2.
export function scriptArguments(needed, usage) {
  const args = process.argv.slice(2);
  if (args.length < needed) {
    console.error(`usage: ${usage}`);
    process.exit(2);
  }
  return args;
}

// A browser of the test's own; `options` go to puppeteer.launch as they are.
export async function launch(extraArgs = [], browserName = 'chromium', options = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), `tumbrix-${browserName}-`));
  // The driver's port is 0: each browser takes a free one and says which.
  const browser = browserName === 'firefox'
    ? await puppeteer.launch({
      ...options,
      browser: 'firefox',
      executablePath: browsers.firefox.path,
      headless: true,
      userDataDir: profile,
      args: extraArgs,
      extraPrefsFirefox: {
        // As puppeteer starts Chromium: a hidden page's timers keep their pace.
        'dom.min_background_timeout_value': 4,
        'dom.min_background_timeout_value_without_budget_throttling': 4,
        'dom.timeout.enable_budget_timer_throttling': false,
        // Every name resolves to this machine, without asking a name server:
        // the browser's own requests (its remote settings, say) stay here.
        'network.dns.forceResolve': '127.0.0.1',
        'gfx.offscreencanvas.snapshot-timeout-ms': firefoxSnapshotTimeout,
      },
    })
    : await puppeteer.launch({
      ...options,
      executablePath: browsers.chromium.path,
      headless: true,
      userDataDir: profile,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        // Screenshots keep the page's own colours.
        '--force-color-profile=srgb',
        ...extraArgs,
      ],
    });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Chromium for a test of a page test program. Under CTest the program's tests
// share one (tests/web/browser.mjs starts it; TUMBRIX_BROWSER names the file
// that says where it listens), each in a browser context of its own: its own
// storage, caches and service workers, closed with its pages when the test
// ends. Run by hand, a test starts a browser of its own, or fails without one.
export async function openBrowser() {
  const state = process.env.TUMBRIX_BROWSER;
  if (!state) {
    requireBrowser();
    return launch();
  }
  const { endpoint } = JSON.parse(readFileSync(state, 'utf8'));
  const shared = await puppeteer.connect({ browserWSEndpoint: endpoint });
  const context = await shared.createBrowserContext();
  return {
    browser: context,
    close: async () => {
      await context.close();
      await shared.disconnect();
    },
  };
}
