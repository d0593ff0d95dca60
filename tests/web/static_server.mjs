// A static web server on the loopback interface for one folder, as any
// static host would serve the page. It counts what it is asked for.
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join, normalize } from 'node:path';

const types = { '.html': 'text/html; charset=utf-8', '.mif': 'application/octet-stream' };

export function serve_folder(folder) {
  const asked = [];
  const server = createServer(async (request, response) => {
    asked.push(request.method + ' ' + request.url);
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    try {
      const body = await readFile(join(folder, path));
      const extension = path.slice(path.lastIndexOf('.'));
      response.writeHead(200, { 'content-type': types[extension] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: 'http://127.0.0.1:' + server.address().port + '/',
        asked,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
