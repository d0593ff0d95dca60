// The page's time and memory in headless Chromium, driven by Playwright (the
// browser tests' copy, from their folder in the build): see bench/web/run.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' }, native: { type: 'string' }, drivers: { type: 'string' },
    work: { type: 'string' }, rounds: { type: 'string', default: '7' },
  },
});
const { chromium } = createRequire(join(options.drivers, 'package.json'))('playwright-core');
const work = options.work;
const rounds = Number(options.rounds);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The resident memory of a process and every process under it, in bytes.
function tree_resident_bytes(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      const parent = Number(fields[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      total += Number(/VmRSS:\s+(\d+) kB/.exec(status)?.[1] || 0) * 1024;
    } catch {
      // the process ended meanwhile
    }
    pending.push(...(children.get(pid) || []));
  }
  return total;
}

async function open_page(browser, first, second) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(options.page)).href);
  await page.getByLabel('First HEX file').setInputFiles(first);
  await page.getByLabel('Second HEX file').setInputFiles(second);
  await page.getByText('orvane: Orvane version').waitFor();
  return page;
}

// From pressing Convert to the download link, timed in the page.
const convert = (page) => page.evaluate(() => new Promise((resolve) => {
  const area = document.getElementById('download-area');
  const observer = new MutationObserver(() => {
    if (area.querySelector('a') !== null) {
      observer.disconnect();
      resolve(performance.now() - started);
    }
  });
  observer.observe(area, { childList: true });
  const started = performance.now();
  document.getElementById('convert').click();
}));

// The read floor: a worker that only reads both picked files, in the slices
// the page reads them in.
const read_floor = (page) => page.evaluate(() => new Promise((resolve) => {
  const source = `onmessage = (event) => {
    const reader = new FileReaderSync();
    let count = 0;
    for (const file of event.data) {
      for (let at = 0; at < file.size; at += 4 * 1024 * 1024) {
        count += reader.readAsArrayBuffer(file.slice(at, at + 4 * 1024 * 1024)).byteLength;
      }
    }
    postMessage(count);
  };`;
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  const files = [document.getElementById('first').files[0], document.getElementById('second').files[0]];
  const started = performance.now();
  worker.onmessage = () => {
    resolve(performance.now() - started);
    worker.terminate();
  };
  worker.postMessage(files);
}));

function native_time(first, second) {
  const started = process.hrtime.bigint();
  execFileSync(resolve(options.native), [first, second], { cwd: work, stdio: 'ignore' });
  return Number(process.hrtime.bigint() - started) / 1e6;
}

async function measure_time(browser) {
  const big = join(work, 'big.hex');
  const small = join(work, 'small.hex');
  const page = await open_page(browser, big, small);
  await convert(page); // the first run of a fresh browser pays for its start
  const floors = [];
  const conversions = [];
  const natives = [];
  for (let round = 0; round < rounds; ++round) {
    floors.push(await read_floor(page));
    conversions.push(await convert(page));
    natives.push(native_time(big, small));
  }
  await page.close();
  const floor = median(floors);
  const conversion = median(conversions);
  console.log(`64 MB + 40 KB, ${rounds} rounds, medians:`);
  console.log(`  read floor (a worker reading both files)  ${floor.toFixed(0)} ms`);
  console.log(`  page, Convert to download link            ${conversion.toFixed(0)} ms` +
              `  = ${(conversion / floor).toFixed(2)} x the read floor (goal at most 2, aim 1.3)`);
  console.log(`  native program, whole process             ${median(natives).toFixed(0)} ms`);
}

// The browser's growth in resident memory during one run of action (a
// conversion, or the read floor's mere reading of the same two files): its
// peak, sampled every 20 ms, less what it held before.
async function memory_growth(browser, first, action) {
  const page = await open_page(browser, first, join(work, 'other.hex'));
  await action(page);
  const root = process.pid; // the browser runs under this process
  const before = tree_resident_bytes(root);
  let peak = before;
  const sampler = setInterval(() => { peak = Math.max(peak, tree_resident_bytes(root)); }, 20);
  await action(page);
  clearInterval(sampler);
  peak = Math.max(peak, tree_resident_bytes(root));
  await page.close();
  return { before, growth: peak - before };
}

const mebibytes = (bytes) => (bytes / 1048576).toFixed(0);

// The conversion's growth beside the read floor's: what the browser itself
// holds to read a file is in both.
async function measure_memory(browser, label, first) {
  const conversion = await memory_growth(browser, first, convert);
  const reading = await memory_growth(browser, first, read_floor);
  console.log(`  ${label.padEnd(8)} browser's memory grew by ${mebibytes(conversion.growth)} MiB` +
              ` (from ${mebibytes(conversion.before)} MiB); reading the files alone in a worker:` +
              ` ${mebibytes(reading.growth)} MiB`);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
try {
  await measure_time(browser);
  console.log('Memory during a conversion (the input with a 40 KB second file):');
  await measure_memory(browser, '40 KB', join(work, 'small.hex'));
  await measure_memory(browser, '64 MB', join(work, 'big.hex'));
  if (existsSync(join(work, 'huge.hex'))) {
    await measure_memory(browser, '1 GiB', join(work, 'huge.hex'));
  }
} finally {
  await browser.close();
}
