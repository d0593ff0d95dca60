// WebKit, Safari's engine: Debian's WebKitWebDriver with MiniBrowser, on a
// display of its own (Xvfb), driven by the small W3C WebDriver client here.
// MiniBrowser saves a download, without asking, in the home folder it is
// given, which is a folder of the test's own.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { empty_downloads, wait_for_download } from './downloads.mjs';
import { in_page } from './page_state.mjs';
import { new_session, wait_for_driver } from './webdriver_client.mjs';

// MiniBrowser lives in the WebKitGTK library's folder, which names the
// machine's architecture.
function find_minibrowser() {
  for (const library of ['/usr/lib', ...readdirSync('/usr/lib').map((name) => join('/usr/lib', name))]) {
    for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
      const path = join(library, api, 'MiniBrowser');
      if (existsSync(path)) {
        return path;
      }
    }
  }
  throw new Error('MiniBrowser not found: it comes with WebKitGTK (apt-get install webkit2gtk-driver)');
}

function free_port() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number to the descriptor
// named by -displayfd, so that runs at the same time never take the same one.
function start_display() {
  return new Promise((resolve, reject) => {
    const display = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                          { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let said = '';
    let errors = '';
    display.stderr.on('data', (chunk) => { errors += chunk; });
    display.on('error', (failure) => reject(new Error('Xvfb did not start (apt-get install xvfb): ' + failure.message)));
    display.on('exit', (code) => reject(new Error('Xvfb ended with ' + code + ': ' + errors)));
    display.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) {
        resolve({ process: display, name: ':' + said.trim() });
      }
    });
  });
}

// Ends a child and waits for it, so that nothing writes in the test's folders
// after the test has removed them.
function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    const kill = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.on('exit', () => {
      clearTimeout(kill);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

export async function open_webkit(options) {
  const home = join(options.scratch, 'webkit-home');
  mkdirSync(home, { recursive: true });
  const display = await start_display();
  const port = await free_port();
  const driver = spawn('WebKitWebDriver', ['--port=' + port], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, DISPLAY: display.name, HOME: home, XDG_CONFIG_HOME: join(home, '.config'),
           XDG_CACHE_HOME: join(home, '.cache'), XDG_DATA_HOME: join(home, '.local', 'share'),
           // The browser's processes may outlive the driver by a moment; with
           // no shader cache they write nothing in the folder as it goes.
           MESA_SHADER_CACHE_DISABLE: 'true' },
  });
  const children = [driver, display.process];
  const stop_all = () => Promise.all(children.map(stop));
  process.on('exit', () => children.forEach((child) => child.kill('SIGKILL')));
  const base = 'http://127.0.0.1:' + port;
  let session;
  try {
    await wait_for_driver(base, 20000);
    session = await new_session(base, {
      'webkitgtk:browserOptions': { binary: find_minibrowser(), args: ['--automation'] },
    });
  } catch (failure) {
    await stop_all();
    throw failure;
  }
  const find = async (kind, name) => {
    const element = await session.execute('return ' + in_page('find', kind, name) + ';');
    if (element === null) {
      throw new Error('no ' + kind + ' named ' + JSON.stringify(name));
    }
    return element;
  };
  const downloads = [home, join(home, 'Downloads')];
  return {
    name: 'webkit',
    version: session.capabilities.browserVersion,
    open: (url) => session.navigate(url),
    evaluate: (expression) => session.execute('return ' + expression + ';'),
    pick: async (label, path) => session.send_keys(await find('file', label), path),
    press: async (name) => session.click(await find('button', name)),
    download: async (name) => {
      empty_downloads(downloads);
      await session.click(await find('link', name));
      return wait_for_download(downloads);
    },
    close: async () => {
      try {
        await session.close();
      } finally {
        await stop_all();
      }
    },
  };
}
