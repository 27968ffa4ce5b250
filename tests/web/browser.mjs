// One headless Chromium that the tests of a page test program share, as a
// CTest fixture: `start` starts it and writes where its driver listens to
// STATE; each test (harness.mjs's openBrowser, with TUMBRIX_BROWSER=STATE)
// works in a browser context of its own in it; `stop` ends it and removes its
// profile. Starting a browser is most of what a short page test costs.
//
//   node browser.mjs start STATE
//   node browser.mjs stop STATE
//
// The browser is held by a keeper process (`keep`, started by `start`), which
// ends it on `stop`, or when the process that ran `start` (CTest) is gone, so
// that an interrupted run leaves nothing behind.
import { spawn } from 'node:child_process';
import { closeSync, openSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launch, requireBrowser, scriptArguments } from './harness.mjs';

const usage = 'node browser.mjs start|stop STATE';
const [command, state, watched] = scriptArguments(2, usage);
const Timeout = 60000;

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

if (command === 'start') {
  requireBrowser();
  rmSync(state, { force: true });
  // The keeper's own messages go to a log beside STATE: CTest waits for
  // whatever holds the test's output open.
  const log = openSync(`${state}.log`, 'w');
  const keeper = spawn(process.execPath, [fileURLToPath(import.meta.url), 'keep', state, String(process.ppid)],
    { detached: true, stdio: ['ignore', 'pipe', log] });
  closeSync(log);
  const ready = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), Timeout);
    keeper.stdout.on('data', () => {
      clearTimeout(timer);
      resolve(true);
    });
    keeper.once('exit', () => {
      clearTimeout(timer);
      resolve(false);
    });
  });
  keeper.stdout.destroy();
  keeper.unref();
  if (!ready) {
    if (keeper.exitCode === null) keeper.kill();
    console.error(`FAIL: the shared browser did not start:\n${readFileSync(`${state}.log`, 'utf8')}`);
    process.exit(1);
  }
  console.log(`the shared browser listens at ${JSON.parse(readFileSync(state, 'utf8')).endpoint}`);
} else if (command === 'keep') {
  // Signals are the keeper's to answer: the browser is closed, not killed,
  // and its profile removed.
  const { browser, close } = await launch([], 'chromium', { handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false });
  let ending = null;
  const end = (status) => {
    ending ??= close().catch((e) => console.error(`closing the browser: ${e.stack || e}`)).finally(() => {
      rmSync(state, { force: true });
      process.exit(status);
    });
  };
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => end(0));
  browser.on('disconnected', () => {
    if (ending) return;
    console.error('the shared browser went away');
    end(1);
  });
  setInterval(() => {
    if (!alive(Number(watched))) end(0);
  }, 1000);
  writeFileSync(`${state}.new`, JSON.stringify({ endpoint: browser.wsEndpoint(), keeper: process.pid }));
  renameSync(`${state}.new`, state);
  process.stdout.write('ready\n');
} else if (command === 'stop') {
  let keeper;
  try {
    ({ keeper } = JSON.parse(readFileSync(state, 'utf8')));
  } catch {
    console.log(`no shared browser to stop (${state})`);
    process.exit(0);
  }
  if (alive(keeper)) process.kill(keeper, 'SIGTERM');
  const until = Date.now() + Timeout;
  while (alive(keeper) && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
  if (alive(keeper)) {
    console.error(`FAIL: the shared browser's keeper (${keeper}) did not end`);
    process.kill(keeper, 'SIGKILL');
    process.exit(1);
  }
  rmSync(state, { force: true });
  rmSync(`${state}.log`, { force: true });
  console.log('the shared browser is closed and its profile removed');
} else {
  console.error(`usage: ${usage}`);
  process.exit(2);
}
