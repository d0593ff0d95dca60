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
    extraPrefsFirefox: {
      'browser.download.dir': folder,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
    },
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  // Firefox's own accessibility tree finds the buttons and the links; it
  // gives a file input no name of its label's, so those are found by the
  // page's helpers.
  const by_role = (role, name) => page.locator('::-p-aria([name=' + JSON.stringify(name) + '][role="' + role + '"])');
  return {
    name: 'firefox',
    page,
    open: async (url) => {
      await page.goto(url);
    },
    evaluate: (expression) => page.evaluate(expression),
    pick: async (label, path) => {
      const input = await page.evaluateHandle(in_page('find', 'file', label));
      const element = input.asElement();
      if (element === null) {
        throw new Error('no file input named ' + JSON.stringify(label));
      }
      // Firefox's setFiles leaves the selection as it is when the new file
      // has the name of the one picked before, even from another folder:
      // the input is emptied first.
      await element.uploadFile();
      await element.uploadFile(path);
      await input.dispose();
    },
    press: (name) => by_role('button', name).click(),
    download: async (name) => {
      empty_downloads([folder]);
      await by_role('link', name).click();
      return wait_for_download([folder]);
    },
    close: () => browser.close(),
  };
}
