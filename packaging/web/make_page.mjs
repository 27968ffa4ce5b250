// Makes the page's folder, after the program is linked into it (index.js and
// index.wasm), into one whole build of the page: the application's icon at
// the sizes the page and an installed app show it, index.html from
// shell.html, and the service worker that keeps the page for use offline
// (service_worker.js). One id names the build, made from what its files
// hold; index.html asks for index.js and index.wasm by it and holds their
// hashes, and the worker holds every file's, so that neither a browser nor a
// server caught halfway through putting up a new build can start the program
// from two builds' files. The page's Content-Security-Policy allows its own
// files alone: its inline script and style by their hashes, made here.
// Nothing but the files' contents goes into the folder, so one commit built
// anywhere makes the same bytes.
//
//   node make_page.mjs FOLDER ICON_NAME ICON_PNG DESCRIPTION
//
// DESCRIPTION is what the page tells search engines and link previews.
// ICON_PNG, a square picture, becomes FOLDER/ICON_NAME.png as it is, and
// ICON_NAME-192.png and ICON_NAME-512.png (the maskable one) enlarged by
// whole pixels, crisp as the page shows every picture.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { decodePng, encodePng } from './png.mjs';

const [folder, iconName, iconPng, description] = process.argv.slice(2);
if (!description) {
  console.error('usage: node make_page.mjs FOLDER ICON_NAME ICON_PNG DESCRIPTION');
  process.exit(2);
}
const here = (name) => new URL(name, import.meta.url);
const inFolder = (name) => path.join(folder, name);

// The icon enlarged `scale` times, each pixel a solid block, centred on a
// black square `size` pixels wide.
function enlarged(icon, scale, size) {
  const rgb = Buffer.alloc(size * size * 3);
  const margin = (size - icon.width * scale) >> 1;
  for (let y = 0; y < icon.height * scale; ++y) {
    for (let x = 0; x < icon.width * scale; ++x) {
      const from = (Math.floor(y / scale) * icon.width + Math.floor(x / scale)) * 3;
      icon.rgb.copy(rgb, ((y + margin) * size + x + margin) * 3, from, from + 3);
    }
  }
  return encodePng({ width: size, height: size, rgb });
}

const source = readFileSync(iconPng);
const icon = decodePng(source);
if (icon.width !== icon.height || 512 % icon.width) {
  console.error(`make_page: ${iconPng} is ${icon.width}x${icon.height}, not a square that scales to 512`);
  process.exit(1);
}
const icons = {
  [`${iconName}.png`]: source,
  [`${iconName}-192.png`]: enlarged(icon, Math.floor(192 / icon.width), 192),
  // A maskable icon may be cut to a circle of 80 % of its width: the
  // picture fits in the square inside that circle, on black to the edges.
  [`${iconName}-512.png`]: enlarged(icon, Math.floor((512 * 0.8) / Math.SQRT2 / icon.width), 512),
};
for (const [name, bytes] of Object.entries(icons)) writeFileSync(inFolder(name), bytes);

const integrity = (bytes) => `sha384-${createHash('sha384').update(bytes).digest('base64')}`;
const shell = readFileSync(here('shell.html'), 'utf8');
const worker = readFileSync(here('service_worker.js'), 'utf8');
const built = {
  'index.js': readFileSync(inFolder('index.js')),
  'index.wasm': readFileSync(inFolder('index.wasm')),
  ...icons,
};

const id = createHash('sha256');
for (const [name, bytes] of Object.entries(built)) id.update(`${name} ${integrity(bytes)}\n`);
id.update(shell).update(worker).update(description);
const build = id.digest('hex').slice(0, 16);

const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
const start = { build, script: integrity(built['index.js']), wasm: integrity(built['index.wasm']) };
const body = shell.replace('{{{ DESCRIPTION }}}', () => escapeHtml(description))
  .replace('{{{ SCRIPT }}}', `<script>startPage(${JSON.stringify(start)});</script>`);

// The policy: nothing but what the page names. The program's script and
// WebAssembly come from the page's own folder; the manifest is made in the
// page (web_window.js) as a data: address, and so is the placeholder icon.
const hashes = (tag) => [...body.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, 'g'))]
  .map(([, text]) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`);
const policy = [
  "default-src 'none'",
  `script-src 'self' 'wasm-unsafe-eval' ${hashes('script').join(' ')}`,
  `style-src ${hashes('style').join(' ')}`,
  "img-src 'self' data:",
  "connect-src 'self'",
  "worker-src 'self'",
  'manifest-src data:',
  "base-uri 'none'",
].join('; ');
const page = body.replace('{{{ POLICY }}}', policy);
writeFileSync(inFolder('index.html'), page);

const files = { 'index.html': integrity(page) };
for (const [name, bytes] of Object.entries(built)) files[name] = integrity(bytes);
writeFileSync(inFolder('service-worker.js'),
  worker.replace('{{{ PAGE }}}', JSON.stringify({ build, files }, null, 2)));
console.log(`make_page: build ${build} in ${folder}`);
