// The picture of the page in docs/: the page copied alone into an empty
// folder, opened from disk in headless Chromium, the examples converted, the
// whole page taken. It fails if the run did not convert the examples.
//
//   node screenshot.mjs --page orvane.html --examples EXAMPLES_DIR --output web-page.png
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { open_chromium } from './engine_chromium.mjs';
import { page_alone, wait_for_banner, wait_for_end } from './page_steps.mjs';

async function main() {
  const { values } = parseArgs({ options: {
    page: { type: 'string' }, examples: { type: 'string' }, output: { type: 'string' }, chromium: { type: 'string' },
  } });
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-web-screenshot-'));
  let engine = null;
  try {
    engine = await open_chromium({ ...values, scratch });
    await engine.open(page_alone(values.page, scratch).url);
    await wait_for_banner(engine);
    await engine.pick('First HEX file', join(values.examples, 'prog.hex'));
    await engine.pick('Second HEX file', join(values.examples, 'data.hex'));
    await engine.press('Convert');
    const state = await wait_for_end(engine);
    if (state.downloads.length !== 1) {
      throw new Error('the examples were not converted: ' + state.status);
    }
    // The focus ring of the button just pressed is not part of the picture.
    await engine.page.evaluate(() => document.activeElement && document.activeElement.blur());
    await engine.page.screenshot({ path: values.output, fullPage: true });
    console.log('wrote ' + values.output);
  } finally {
    if (engine !== null) {
      await engine.close();
    }
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

main().catch((failure) => {
  console.error(failure.stack || failure.message);
  process.exit(1);
});
