// Debian's Firefox ESR, headless, driven over WebDriver BiDi by Puppeteer
// (browser: 'firefox'), with the system's browser: nothing is downloaded.
// Downloads go, without asking, to a folder of the test's own.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { empty_downloads, wait_for_download } from './downloads.mjs';
import { in_page } from './page_state.mjs';

export async function open_firefox(options) {
  const folder = join(options.scratch, 'firefox-downloads');
  mkdirSync(folder, { recursive: true });
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: options.firefox || '/usr/bin/firefox-esr',
    headless: true,
    // The window's own size: setting a viewport needs an emulation command
    // that older Firefox ESR releases lack.
    defaultViewport: null,
    extraPrefsFirefox: {
      'browser.download.dir': folder,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
    },
  });
  const page = await browser.newPage();
  // Elements are found by the page's helpers: through Puppeteer's accessible
  // selectors, Firefox's accessibility tree gives a file input no name from
  // its label, and in Firefox ESR 140 (a fresh Debian 12's) the selectors
  // found nothing at all.
  const find = async (kind, name) => {
    const handle = await page.evaluateHandle(in_page('find', kind, name));
    const element = handle.asElement();
    if (element === null) {
      throw new Error('no ' + kind + ' named ' + JSON.stringify(name));
    }
    return element;
  };
  return {
    name: 'firefox',
    page,
    open: async (url) => {
      await page.goto(url);
    },
    evaluate: (expression) => page.evaluate(expression),
    pick: async (label, path) => {
      const input = await find('file', label);
      // Firefox's setFiles leaves the selection as it is when the new file
      // has the name of the one picked before, even from another folder:
      // the input is emptied first.
      await input.uploadFile();
      await input.uploadFile(path);
      await input.dispose();
    },
    press: async (name) => {
      const button = await find('button', name);
      await button.click();
      await button.dispose();
    },
    download: async (name) => {
      empty_downloads([folder]);
      const link = await find('link', name);
      await link.click();
      await link.dispose();
      return wait_for_download([folder]);
    },
    close: () => browser.close(),
  };
}
