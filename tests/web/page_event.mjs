// The page's side of its event codes (framework/web/page_event.js) under
// node: its numbers are page_event.h's, name for name and in the same order,
// and the codes it makes are those the program reads back
// (tests/framework/page_event_test.cpp holds the program's side to the same).
//
//   node page_event.mjs
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = (name) => readFileSync(new URL(`../../framework/web/${name}`, import.meta.url), 'utf8');
const failures = [];
const expect = (ok, what) => {
  if (!ok) failures.push(what);
};

// The library as Emscripten links it: its $FwEvent becomes the page's FwEvent.
const context = vm.createContext({ LibraryManager: { library: {} }, mergeInto: Object.assign });
vm.runInContext(source('page_event.js'), context);
const FwEvent = context.LibraryManager.library.$FwEvent;
context.FwEvent = FwEvent;
expect(FwEvent, 'page_event.js defines no $FwEvent');

// The numbers of the code: page_event.h's first constants, up to the first blank line.
const header = source('page_event.h');
const block = header.slice(header.indexOf('// The numbers of the code')).split('\n\n')[0];
const cpp = [...block.matchAll(/constexpr int (\w+) = (-?(?:0x[0-9a-f]+|\d+));/g)].map(([, n, v]) => [n, Number(v)]);
const js = Object.entries(FwEvent || {}).filter(([, v]) => typeof v === 'number');
expect(cpp.length === 5, `page_event.h has ${cpp.length} numbers of the code, not 5`);
expect(JSON.stringify(js) === JSON.stringify(cpp),
  `page_event.js has ${JSON.stringify(js)}, page_event.h ${JSON.stringify(cpp)}`);

// What the page posts, and the code the program takes it by.
const cases = [
  [1, FwEvent?.CloseBox, 0x10000],
  [1, 0, 0x10001],
  [1, 3, 0x10004],
  [2, FwEvent?.CloseBox, 0x20000],
  [2, 1, 0x20002],
  [0x7fff, FwEvent?.CloseBox, 0x7fff0000],
  [0x7fff, 0xfffe, 0x7fffffff],
];
for (const [window, what, code] of cases) {
  const made = FwEvent?.encode(window, what);
  expect(made === code, `window ${window}, ${what === -1 ? 'close box' : `button ${what}`}: ` +
    `0x${made?.toString(16)}, not 0x${code.toString(16)}`);
  expect(made !== FwEvent?.None, `window ${window}, ${what}: the code is None`);
}

for (const f of failures) console.log(`FAIL: ${f}`);
if (!failures.length) console.log('ok   the page encodes its events with page_event.h\'s numbers');
process.exit(failures.length ? 1 : 0);
