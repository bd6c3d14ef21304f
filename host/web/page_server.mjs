// SPDX-License-Identifier: GPL-2.0-or-later
// Serves the built page (build/web) on 127.0.0.1 only, for `make web-serve`
// and the page's tests: plain files, no listing, nothing outside the folder.
//   node page_server.mjs FOLDER [PORT]
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.sf2': 'application/octet-stream',
  '.png': 'image/png',
};

// The file a request's path names inside root, or null.
export function fileFor(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) {
    return null;
  }
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  const inside = path.relative(root, file);
  if (inside.startsWith('..') || path.isAbsolute(inside)) {
    return null;
  }
  return decoded.endsWith('/') ? path.join(file, 'index.html') : file;
}

// Starts serving root; resolves to the server once it listens (port 0: any free one).
export function serve(root, port = 0) {
  const folder = path.resolve(root);
  const server = createServer(async (request, response) => {
    const file = request.method === 'GET' || request.method === 'HEAD' ? fileFor(folder, request.url) : null;
    let info = null;
    if (file) {
      info = await stat(file).catch(() => null);
    }
    if (!info || !info.isFile()) {
      response.writeHead(file ? 404 : 400, { 'Content-Type': 'text/plain' });
      response.end(file ? 'Not found\n' : 'Bad request\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const [root = '.', port = '8024'] = process.argv.slice(2);
  const server = await serve(root, Number(port));
  console.log(`The show is at http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
}
