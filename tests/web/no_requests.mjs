// The page sends nothing anywhere. In Chromium, every request the page and
// its workers make is recorded, from the page's opening through two
// conversions (the examples, and a large file read in slices) and their
// downloads: none may be other than the page's own file:, blob: and data:
// URLs. The recorder must have seen the page itself and its worker, or it
// recorded nothing at all. Then the page is made to try what a script could
// do to send data out (fetch, a beacon, an image, a WebSocket, a form) to a
// server listening on the loopback interface: its policy must stop each
// before it leaves, so that the server hears nothing.
//
//   node no_requests.mjs --page orvane.html --reference NATIVE_PROGRAM --examples EXAMPLES_DIR
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { case_table, prepare_cases } from './cases.mjs';
import { open_chromium } from './engine_chromium.mjs';
import { in_page } from './page_state.mjs';
import { serve_folder } from './static_server.mjs';

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

async function convert(engine, item) {
  await engine.pick('First HEX file', item.paths[0]);
  await engine.pick('Second HEX file', item.paths[1]);
  await engine.press('Convert');
  for (let tries = 0; tries < 1200; ++tries) {
    const state = await engine.evaluate(in_page('state'));
    if (state.convert_enabled && !state.cancel_enabled) {
      if (state.downloads.length !== 1) {
        throw new Error(item.name + ': no download offered; the page says ' + state.status);
      }
      await engine.download(state.downloads[0]);
      return;
    }
    await pause(50);
  }
  throw new Error(item.name + ': the run did not end');
}

// What a script in the page could try to reach the server at url.
function try_to_send(url) {
  return `(async () => {
    const tried = [];
    try { await fetch(${JSON.stringify(url + 'fetch')}, { method: 'POST', body: 'x' }); tried.push('fetch went through'); }
    catch (error) { tried.push('fetch refused'); }
    tried.push(navigator.sendBeacon(${JSON.stringify(url + 'beacon')}, 'x') ? 'beacon queued' : 'beacon refused');
    const image = new Image();
    image.src = ${JSON.stringify(url + 'image')};
    document.body.append(image);
    try { new WebSocket(${JSON.stringify(url.replace('http:', 'ws:') + 'socket')}); } catch (error) { tried.push('socket refused'); }
    const form = document.createElement('form');
    form.method = 'post';
    form.action = ${JSON.stringify(url + 'form')};
    document.body.append(form);
    try { form.submit(); } catch (error) { tried.push('form refused'); }
    return tried;
  })()`;
}

async function main() {
  const { values } = parseArgs({ options: {
    page: { type: 'string' }, reference: { type: 'string' }, examples: { type: 'string' }, chromium: { type: 'string' },
  } });
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-web-requests-'));
  const problems = [];
  let engine = null;
  let listener = null;
  try {
    const page_folder = join(scratch, 'page');
    mkdirSync(page_folder);
    copyFileSync(values.page, join(page_folder, 'orvane.html'));
    const wanted = prepare_cases(case_table(values.examples).filter((item) => item.name === 'the examples' || item.progress),
                                 join(scratch, 'cases'), values.reference);
    engine = await open_chromium({ ...values, scratch });
    const requests = [];
    engine.context.on('request', (request) => requests.push(request.url()));
    engine.context.on('websocket', (socket) => requests.push(socket.url()));
    const url = pathToFileURL(join(page_folder, 'orvane.html')).href;
    await engine.open(url);
    for (const item of wanted) {
      await convert(engine, item);
    }
    const own = requests.filter((address) => /^(file|blob|data):/.test(address));
    const others = requests.filter((address) => !/^(file|blob|data):/.test(address));
    console.log('# recorded ' + requests.length + ' requests, ' + own.length + ' of them the page\'s own');
    if (others.length > 0) {
      problems.push('the page made requests elsewhere: ' + others.join(', '));
    }
    if (!requests.includes(url) || !requests.some((address) => address.startsWith('blob:'))) {
      problems.push('the recorder did not see the page and its worker: ' + requests.join(', '));
    }
    listener = await serve_folder(page_folder);
    const tried = await engine.evaluate(try_to_send(listener.url));
    await pause(1000);
    console.log('# the page\'s own attempts to send: ' + tried.join(', '));
    // A beacon is queued whatever the policy says, and stopped as it goes
    // out: the server below is what tells.
    if (tried.includes('fetch went through')) {
      problems.push('the page\'s policy let a script send: ' + tried.join(', '));
    }
    if (listener.asked.length > 0) {
      problems.push('a server on the loopback interface heard from the page: ' + listener.asked.join(', '));
    }
  } finally {
    if (engine !== null) {
      await engine.close();
    }
    if (listener !== null) {
      await listener.close();
    }
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
  for (const problem of problems) {
    console.log('not ok - ' + problem);
  }
  if (problems.length === 0) {
    console.log('ok - no request other than the page\'s own file:, blob: and data: URLs');
  }
  console.log((problems.length === 0 ? 1 : 0) + ' passed, ' + (problems.length === 0 ? 0 : 1) + ' failed');
  return problems.length === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (failure) => {
  console.error(failure.stack || failure.message);
  process.exit(1);
});
