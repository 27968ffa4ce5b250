// The page kept for use with no network: this worker holds one whole build
// of the page's files, in a cache named for the build, and answers the page
// from it. A visit is given the server's index.html while the server
// answers, so a new build is seen at once; its worker then keeps the new
// build and deletes the old. make_page.mjs writes the build in below: its
// id, and each file's hash.
const page = {{{ PAGE }}};

const scope = self.registration.scope;
// A site may serve other pages beside this one, each with caches of its own.
const cachePrefix = `page ${scope} `;
const cacheName = cachePrefix + page.build;
// How long a visit waits for the server before it is given the kept page: a
// network that is there but does not answer is no network.
const serverWait = 5000;

// Every file is fetched past the browser's HTTP cache and taken only if it is
// this build's: from a folder caught halfway through being replaced, the
// install fails, and the build before stays in use. The cache is made only
// once all of them are here, so it never holds part of a build.
async function keepBuild() {
  const fetched = await Promise.all(Object.entries(page.files).map(async ([name, integrity]) => {
    const url = new URL(name, scope);
    const response = await fetch(url, { cache: 'no-store', integrity });
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    return [url, response];
  }));
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(fetched.map(([url, response]) => cache.put(url, response)));
  } catch (e) {
    // No room for it all, say: none of it is kept.
    await caches.delete(cacheName);
    throw e;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(cachePrefix) && name !== cacheName) await caches.delete(name);
    }
  })());
});

// Looked up by name, so that a cache the browser has cleared out is not
// made again, empty.
function kept(name) {
  return caches.match(new URL(name, scope), { cacheName });
}

async function serverFirst(url) {
  const fromServer = fetch(url, { cache: 'no-store' }).then((r) => (r.ok ? r : null), () => null);
  const late = new Promise((resolve) => { setTimeout(resolve, serverWait, null); });
  return (await Promise.race([fromServer, late])) || (await kept('index.html')) ||
      (await fromServer) || Response.error();
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  const url = new URL(request.url);
  const name = url.pathname.slice(new URL(scope).pathname.length) || 'index.html';
  if (!(name in page.files)) return;
  if (request.mode === 'navigate') {
    event.respondWith(serverFirst(request.url));
    return;
  }
  // The page asks for its program by its build: another build's is the
  // server's to give, or no one's.
  const build = url.searchParams.get('build');
  if (build && build !== page.build) return;
  event.respondWith(kept(name).then((response) => response || fetch(request)));
});
