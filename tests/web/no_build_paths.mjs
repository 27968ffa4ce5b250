// The page's folder holds no path of where it was built: one commit built in
// any folder makes the same bytes.
//
//   node no_build_paths.mjs PAGE_FOLDER PATH...
//
// Exit status 0 when no file of PAGE_FOLDER holds any PATH, 1 otherwise.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const [folder, ...paths] = process.argv.slice(2);
if (!paths.length) {
  console.error('usage: node no_build_paths.mjs PAGE_FOLDER PATH...');
  process.exit(2);
}
const files = readdirSync(folder);
let found = 0;
for (const name of files) {
  const bytes = readFileSync(path.join(folder, name));
  for (const where of paths) {
    const at = bytes.indexOf(where);
    if (at >= 0) {
      ++found;
      console.log(`FAIL ${name} holds ${where} at byte ${at}`);
    }
  }
}
if (!files.includes('index.wasm')) {
  console.log(`FAIL ${folder} holds no index.wasm`);
  process.exit(1);
}
if (!found) console.log(`ok   none of ${files.length} files holds ${paths.join(' or ')}`);
process.exit(found ? 1 : 0);
