// Debian's Chromium, headless, driven by Playwright with the system's
// browser: nothing is downloaded.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

export async function open_chromium(options) {
  const browser = await chromium.launch({ executablePath: options.chromium || '/usr/bin/chromium', headless: true });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  return {
    name: 'chromium',
    page,
    context,
    open: async (url) => {
      await page.goto(url);
    },
    evaluate: (expression) => page.evaluate(expression),
    pick: (label, path) => page.getByLabel(label, { exact: true }).setInputFiles(path),
    press: (name) => page.getByRole('button', { name, exact: true }).click(),
    download: async (name) => {
      const [download] = await Promise.all([page.waitForEvent('download'),
                                            page.getByRole('link', { name, exact: true }).click()]);
      return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
    },
    close: () => browser.close(),
  };
}
