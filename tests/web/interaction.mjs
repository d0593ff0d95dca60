// What a person does with the page beyond picking files with the mouse, in
// Chromium: the whole conversion by keyboard alone, files dropped onto the
// inputs, and a picked file that the browser can no longer read. Each ends
// with the native program's text and MIF, or with the failure said in words
// and the page ready for the next try.
//
//   node interaction.mjs --page orvane.html --reference NATIVE_PROGRAM --examples EXAMPLES_DIR
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { case_table, prepare_cases } from './cases.mjs';
import { open_chromium } from './engine_chromium.mjs';
import { page_alone, wait_for_banner, wait_for_end } from './page_steps.mjs';
import { in_page } from './page_state.mjs';

const show = (value) => JSON.stringify(value);

function check_result(state, saved, expected, problems) {
  if (state.run_text !== expected.text) {
    problems.push('run text ' + show(state.run_text) + ', expected ' + show(expected.text));
  }
  if (saved === null || !saved.bytes.equals(expected.mif)) {
    problems.push('the download differs from the native build\'s MIF');
  }
}

// Tab from the top of the page until focused matches, at most limit times:
// returns what had the focus at each step.
async function tab_until(engine, matches, limit = 30) {
  const visited = [];
  for (let step = 0; step < limit; ++step) {
    await engine.page.keyboard.press('Tab');
    const focused = await engine.evaluate(in_page('focused'));
    visited.push(focused);
    if (focused !== null && matches(focused)) {
      return visited;
    }
  }
  throw new Error('Tab never reached it; the focus went ' + show(visited.map((item) => item && item.name)));
}

// A file picked from the keyboard: the focused input, which must be the one
// named label, opened with Space, and the file chosen in the dialog that
// opens. Once in several runs here a Space opened no dialog at all; a
// person would press it again, and so does this, once.
async function choose_with_keyboard(engine, label, path) {
  const focused = await engine.evaluate(in_page('focused'));
  if (focused === null || focused.name !== label) {
    throw new Error('the focus is on ' + show(focused) + ', not on ' + label);
  }
  for (let tries = 1; ; ++tries) {
    try {
      const [chooser] = await Promise.all([engine.page.waitForEvent('filechooser', { timeout: 5000 }),
                                           engine.page.keyboard.press('Space')]);
      await chooser.setFiles(path);
      return;
    } catch (failure) {
      if (tries === 2) {
        throw new Error('Space on ' + label + ' opened no file dialog: ' + failure.message.split('\n')[0]);
      }
    }
  }
}

// The focus goes from the top of the page to the first input, the second
// and Convert, in that order and with nothing between; the files are chosen
// from the keyboard, Convert pressed with Enter, and Tab goes on to the
// download link, which Enter follows.
async function by_keyboard(engine, item) {
  const problems = [];
  await engine.page.evaluate(() => document.activeElement && document.activeElement.blur());
  const visited = await tab_until(engine, (focused) => focused.name === 'Convert');
  const names = visited.slice(-3).map((focused) => focused.name);
  if (show(names) !== show(['First HEX file', 'Second HEX file', 'Convert'])) {
    problems.push('the focus went ' + show(visited.map((focused) => focused && focused.name)));
  }
  await engine.page.keyboard.press('Shift+Tab');
  await engine.page.keyboard.press('Shift+Tab');
  await choose_with_keyboard(engine, 'First HEX file', item.paths[0]);
  await engine.page.keyboard.press('Tab');
  await choose_with_keyboard(engine, 'Second HEX file', item.paths[1]);
  await engine.page.keyboard.press('Tab');
  await engine.page.keyboard.press('Enter');
  const state = await wait_for_end(engine);
  await tab_until(engine, (focused) => focused.tag === 'a' && focused.name.startsWith('Download '));
  const [download] = await Promise.all([engine.page.waitForEvent('download'), engine.page.keyboard.press('Enter')]);
  check_result(state, { bytes: readFileSync(await download.path()) }, item.expected, problems);
  return problems;
}

// Each file dropped onto its input, as a file manager drops it: the drag
// enters, passes over and drops, with the file in the drag's data.
async function by_dropping(engine, item) {
  const problems = [];
  for (const [index, label] of ['First HEX file', 'Second HEX file'].entries()) {
    const name = item.pick[index];
    const text = item.files[name];
    const dropped = await engine.page.evaluateHandle(([file_name, file_text]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([file_text], file_name, { type: 'application/octet-stream' }));
      return transfer;
    }, [name, text]);
    const input = engine.page.getByLabel(label, { exact: true });
    for (const type of ['dragenter', 'dragover', 'drop']) {
      await input.dispatchEvent(type, { dataTransfer: dropped });
    }
  }
  await engine.press('Convert');
  const state = await wait_for_end(engine);
  const saved = state.downloads.length === 1 ? await engine.download(state.downloads[0]) : null;
  check_result(state, saved, item.expected, problems);
  return problems;
}

// A picked file removed after a first conversion, and Convert pressed
// again: the browser will not read it now. The run must end, say so in
// words, offer nothing, and the next run must work. (A file removed before
// the page has once looked at it is another matter: Chromium then gives it a
// size of 0 and reads it as an empty file.)
async function unreadable_file(engine, item, gone) {
  const problems = [];
  await engine.pick('First HEX file', gone.paths[0]);
  await engine.pick('Second HEX file', gone.paths[1]);
  await engine.press('Convert');
  const first = await wait_for_end(engine);
  if (first.downloads.length !== 1) {
    problems.push('the files were not converted before one was removed: ' + show(first.status));
  }
  rmSync(gone.paths[0]);
  await engine.press('Convert');
  const state = await wait_for_end(engine, 30000);
  if (state.downloads.length !== 0 || (state.run_text || '').includes('Done!')) {
    problems.push('a file that cannot be read gave a result: ' + show(state.downloads) + ' ' + show(state.run_text));
  }
  if (state.status === '' || state.status === first.status) {
    problems.push('the page did not say what happened: ' + show(state.status));
  }
  await engine.pick('First HEX file', item.paths[0]);
  await engine.pick('Second HEX file', item.paths[1]);
  await engine.press('Convert');
  const next = await wait_for_end(engine);
  const saved = next.downloads.length === 1 ? await engine.download(next.downloads[0]) : null;
  check_result(next, saved, item.expected, problems);
  return problems;
}

async function main() {
  const { values } = parseArgs({ options: {
    page: { type: 'string' }, reference: { type: 'string' }, examples: { type: 'string' }, chromium: { type: 'string' },
  } });
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-web-interaction-'));
  let engine = null;
  let passed = 0;
  let failed = 0;
  try {
    const examples = case_table(values.examples).filter((item) => item.name === 'the examples');
    const [item] = prepare_cases(examples, join(scratch, 'cases'), values.reference);
    const [gone] = prepare_cases(examples, join(scratch, 'gone'), values.reference);
    engine = await open_chromium({ ...values, scratch });
    await engine.open(page_alone(values.page, scratch).url);
    await wait_for_banner(engine);
    const checks = [
      ['the examples by keyboard alone', () => by_keyboard(engine, item)],
      ['the examples dropped onto the inputs', () => by_dropping(engine, item)],
      ['a picked file that can no longer be read', () => unreadable_file(engine, item, gone)],
    ];
    for (const [name, check] of checks) {
      let problems;
      try {
        problems = await check();
      } catch (failure) {
        problems = [failure.message];
      }
      if (problems.length === 0) {
        console.log('ok - ' + name);
        passed += 1;
      } else {
        console.log('not ok - ' + name + '\n  ' + problems.join('\n  '));
        failed += 1;
      }
    }
  } finally {
    if (engine !== null) {
      await engine.close();
    }
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
  console.log(passed + ' passed, ' + failed + ' failed');
  return failed === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (failure) => {
  console.error(failure.stack || failure.message);
  process.exit(1);
});
