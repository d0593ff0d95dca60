// Runs every case of cases.mjs through the page in one browser engine, as a
// person would: the two files picked by the inputs' names, Convert pressed,
// the run's text read, the download link clicked and the file it gives read.
// The page is copied alone into an empty folder and opened from there, from
// disk, or with --served over a static server on the loopback interface.
//
//   node run_cases.mjs --engine chromium|firefox|webkit --page orvane.html
//                      --reference NATIVE_PROGRAM --examples EXAMPLES_DIR [--served]
//
// It ends with one line, "N passed, N failed", and fails if any case failed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { case_table, prepare_cases, reference_banner } from './cases.mjs';
import { open_engine } from './engines.mjs';
import { page_alone, pause, wait_for_banner, wait_for_end } from './page_steps.mjs';
import { in_page } from './page_state.mjs';
import { serve_folder } from './static_server.mjs';

function show(value) {
  return JSON.stringify(value);
}

// The lines about folding that a run added to what the page says before
// any run.
function new_fold_lines(state, before) {
  return state.fold_lines.filter((line) => !before.fold_lines.includes(line));
}

function check_success(item, state, page_before, problems) {
  const expected_name = /to '([^']*)'\.\.\./.exec(item.expected.text)[1];
  if (show(state.downloads) !== show(['Download ' + expected_name])) {
    problems.push('download links ' + show(state.downloads) + ', expected "Download ' + expected_name + '"');
  }
  if (item.rows !== undefined && state.rows !== item.rows) {
    problems.push('map rows ' + show(state.rows) + ', expected ' + show(item.rows));
  }
  if (!state.map_shown) {
    problems.push('no map of the locations is shown');
  }
  const folds = new_fold_lines(state, page_before);
  if (item.folds !== undefined) {
    if (folds.length !== item.folds.length) {
      problems.push('lines about folding ' + show(folds) + ', expected ' + item.folds.length);
    }
    for (const [file, bytes] of item.folds) {
      if (!folds.some((line) => line.includes(file) && new RegExp('\\b' + bytes + '\\b').test(line))) {
        problems.push('no line says that ' + file + ' folds ' + bytes + ' bytes: ' + show(folds));
      }
    }
  }
}

function check_failure(state, problems) {
  if (state.downloads.length !== 0) {
    problems.push('a failed run offers ' + show(state.downloads));
  }
  if (state.rows !== null && state.rows !== '') {
    problems.push('a failed run shows map rows');
  }
}

function check_progress(item, seen, problems) {
  const total = item.sizes[0] + item.sizes[1];
  const midway = seen.filter((step) => step.shown && step.max === total && step.value > 0 && step.value < total);
  if (midway.length === 0) {
    problems.push('the progress bar never showed part of the ' + total + ' bytes read: ' + show(seen.slice(0, 8)));
  }
}

async function check_cancelled(engine, item, seen, problems) {
  if (!seen.some((step) => step.cancelled_at !== undefined)) {
    problems.push('the run ended before Cancel could be pressed: ' + show(seen.slice(0, 8)));
    return;
  }
  // A cancelled run must stay without a result, also after the time it
  // would have taken to end.
  await pause(2000);
  const state = await engine.evaluate(in_page('state'));
  check_failure(state, problems);
  if (state.run_text !== null && state.run_text.includes('Done!')) {
    problems.push('a cancelled run shows ' + show(state.run_text));
  }
  if (!state.convert_enabled) {
    problems.push('after Cancel, Convert cannot be pressed');
  }
  if (state.status === '') {
    problems.push('after Cancel, the page says nothing');
  }
}

async function run_case(engine, item, page_before) {
  const problems = [];
  await engine.pick('First HEX file', item.paths[0]);
  await engine.pick('Second HEX file', item.paths[1]);
  await engine.evaluate(in_page('watch_progress', item.cancel === true));
  await engine.press('Convert');
  const state = await wait_for_end(engine);
  const seen = await engine.evaluate(in_page('progress_seen'));
  if (item.cancel) {
    await check_cancelled(engine, item, seen, problems);
    return problems;
  }
  if (state.run_text !== item.expected.text) {
    problems.push('run text ' + show(state.run_text) + ', expected ' + show(item.expected.text));
  }
  if (state.status === '') {
    problems.push('the outcome is not said in words');
  }
  if (item.progress) {
    check_progress(item, seen, problems);
  }
  if (item.expected.mif === null) {
    check_failure(state, problems);
    return problems;
  }
  check_success(item, state, page_before, problems);
  if (state.downloads.length === 1) {
    const saved = await engine.download(state.downloads[0]);
    if (!saved.bytes.equals(item.expected.mif)) {
      problems.push('the downloaded ' + saved.name + ' (' + saved.bytes.length + ' bytes) differs from the ' +
                    'native build\'s MIF (' + item.expected.mif.length + ' bytes)');
    }
    if (saved.name !== state.downloads[0].slice('Download '.length)) {
      problems.push('the download was saved as ' + saved.name);
    }
  }
  return problems;
}

async function main() {
  const { values } = parseArgs({ options: {
    engine: { type: 'string' }, page: { type: 'string' }, reference: { type: 'string' },
    examples: { type: 'string' }, served: { type: 'boolean', default: false },
    chromium: { type: 'string' }, firefox: { type: 'string' }, only: { type: 'string' },
  } });
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-web-' + values.engine + '-'));
  let engine = null;
  let server = null;
  let passed = 0;
  let failed = 0;
  try {
    const page = page_alone(values.page, scratch);
    const cases = prepare_cases(case_table(values.examples), join(scratch, 'cases'), values.reference)
      .filter((item) => values.only === undefined || item.name.includes(values.only));
    engine = await open_engine(values.engine, { ...values, scratch });
    let url = page.url;
    if (values.served) {
      server = await serve_folder(page.folder);
      url = server.url + 'orvane.html';
    }
    console.log('# ' + values.engine + (engine.version ? ' ' + engine.version : '') + ', the page at ' + url);
    await engine.open(url);
    const page_before = await wait_for_banner(engine);
    const banner = reference_banner(values.reference);
    if (page_before.banner === banner) {
      console.log('ok - the banner is what orvane -v prints');
      passed += 1;
    } else {
      console.log('not ok - the banner ' + show(page_before.banner) + ', expected ' + show(banner));
      failed += 1;
    }
    for (const item of cases) {
      const started = Date.now();
      let problems;
      try {
        problems = await run_case(engine, item, page_before);
      } catch (failure) {
        problems = [failure.message];
      }
      const took = ' (' + ((Date.now() - started) / 1000).toFixed(1) + ' s)';
      if (problems.length === 0) {
        console.log('ok - ' + item.name + took);
        passed += 1;
      } else {
        console.log('not ok - ' + item.name + took + '\n  ' + problems.join('\n  '));
        failed += 1;
      }
    }
  } finally {
    if (engine !== null) {
      await engine.close();
    }
    if (server !== null) {
      await server.close();
    }
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
  console.log(passed + ' passed, ' + failed + ' failed');
  return failed === 0 && passed > 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (failure) => {
  console.error(failure.stack || failure.message);
  process.exit(1);
});
