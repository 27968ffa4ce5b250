// Serves the page's folder on 127.0.0.1 for a browser on this machine:
//   node tests/web/serve.mjs [FOLDER] [PORT]
import { serve } from './harness.mjs';

const folder = process.argv[2] || 'build/web';
const port = Number(process.argv[3] || 8080);
const server = await serve(folder, port);
console.log(`Tumbrix is at ${server.url} (Ctrl+C stops the server)`);
