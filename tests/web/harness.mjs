// What every browser test needs: the page's folder served on a free port of
// 127.0.0.1 by a server of the test's own, and Debian's Chromium, headless,
// with a profile of its own. Nothing here downloads a browser.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.TUMBRIX_CHROMIUM || '/usr/bin/chromium';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Serves `root` as a static folder; resolves to {url, close}. Port 0 lets
// the system pick a free one.
export function serve(folder, port = 0, host = '127.0.0.1') {
  const root = path.resolve(folder);
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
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

// Ends the script, failing, when there is no Chromium to drive: the setup
// (scripts/install-deps.sh) installs it, so without it the setup is broken.
export function requireBrowser(who = 'FAIL') {
  const probe = spawnSync(chromiumPath, ['--version'], { encoding: 'utf8' });
  if (probe.error || probe.status !== 0) {
    console.error(`${who}: no Chromium at ${chromiumPath} (package chromium)`);
    process.exit(1);
  }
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

export async function launch(extraArgs = []) {
  const profile = mkdtempSync(path.join(tmpdir(), 'tumbrix-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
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
