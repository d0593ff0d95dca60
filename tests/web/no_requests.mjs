// The page sends nothing anywhere. In Chromium and in Firefox, every request
// the page and its workers make is recorded, from the page's opening through
// two conversions (the examples, and a large file read in slices) and their
// downloads: none may be other than the page's own file:, blob: and data:
// URLs. Then the page is made to try what a script could do to send data out
// (fetch, a beacon, an image, a WebSocket, a form) to a server listening on
// the loopback interface: its policy must stop each before it leaves, so that
// the server hears nothing. The recorder must be seen to record: in Chromium
// it must have seen the page itself and its worker, and in both engines, at
// the end, the page opened from that server.
//
//   node no_requests.mjs --engine chromium|firefox --page orvane.html --reference NATIVE_PROGRAM --examples EXAMPLES_DIR
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { case_table, prepare_cases } from './cases.mjs';
import { open_engine } from './engines.mjs';
import { page_alone, pause, wait_for_end } from './page_steps.mjs';
import { serve_folder } from './static_server.mjs';

async function convert(engine, item) {
  await engine.pick('First HEX file', item.paths[0]);
  await engine.pick('Second HEX file', item.paths[1]);
  await engine.press('Convert');
  const state = await wait_for_end(engine);
  if (state.downloads.length !== 1) {
    throw new Error(item.name + ': no download offered; the page says ' + state.status);
  }
  await engine.download(state.downloads[0]);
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
    engine: { type: 'string', default: 'chromium' }, page: { type: 'string' }, reference: { type: 'string' },
    examples: { type: 'string' }, chromium: { type: 'string' }, firefox: { type: 'string' },
  } });
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-web-requests-'));
  const problems = [];
  let engine = null;
  let listener = null;
  try {
    const page = page_alone(values.page, scratch);
    const wanted = prepare_cases(case_table(values.examples).filter((item) => item.name === 'the examples' || item.progress),
                                 join(scratch, 'cases'), values.reference);
    engine = await open_engine(values.engine, { ...values, scratch });
    const requests = [];
    // Playwright reports the requests of the page's workers with the
    // context's; Puppeteer, over WebDriver BiDi, with the page's.
    if (values.engine === 'chromium') {
      engine.context.on('request', (request) => requests.push(request.url()));
      engine.context.on('websocket', (socket) => requests.push(socket.url()));
    } else {
      engine.page.on('request', (request) => requests.push(request.url()));
    }
    const url = page.url;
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
    // Playwright reports the page's own file: and blob: requests; WebDriver
    // BiDi reports only those over the network, which the last step shows
    // that it sees.
    if (values.engine === 'chromium' && (!requests.includes(url) || !requests.some((address) => address.startsWith('blob:')))) {
      problems.push('the recorder did not see the page and its worker: ' + requests.join(', '));
    }
    listener = await serve_folder(page.folder);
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
    // The recorder sees a request over the network: the page opened from
    // the server.
    await engine.open(listener.url + 'orvane.html');
    await pause(500);
    if (!requests.includes(listener.url + 'orvane.html')) {
      problems.push('the recorder did not see the page opened from ' + listener.url + ': ' + requests.join(', '));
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
