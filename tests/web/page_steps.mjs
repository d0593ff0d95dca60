// Steps that every script here takes with the page.
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { in_page } from './page_state.mjs';

export const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// The page alone in an empty folder, so that it must need nothing beside
// it: returns the folder and the page's file: URL.
export function page_alone(page, scratch) {
  const folder = join(scratch, 'page');
  mkdirSync(folder);
  copyFileSync(page, join(folder, 'orvane.html'));
  return { folder, url: pathToFileURL(join(folder, 'orvane.html')).href };
}

// Waits until the run has ended: Convert can be pressed again and Cancel
// cannot. The page disables Convert as the click is handled, so a run that
// is still going is never taken for one that ended.
export async function wait_for_end(engine, timeout_ms = 120000) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    const state = await engine.evaluate(in_page('state'));
    if (state.convert_enabled && !state.cancel_enabled) {
      return state;
    }
    if (Date.now() > deadline) {
      throw new Error('the run did not end within ' + timeout_ms / 1000 + ' s; the page says: ' + state.status);
    }
    await pause(50);
  }
}

// Waits until the page has started: its banner is shown.
export async function wait_for_banner(engine) {
  for (let tries = 0; tries < 200; ++tries) {
    const state = await engine.evaluate(in_page('state'));
    if (state.banner) {
      return state;
    }
    await pause(50);
  }
  throw new Error('the page showed no banner');
}
