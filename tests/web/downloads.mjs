// Where a browser saves what a person downloads: a folder that the test
// empties before each download and watches until exactly one finished file
// is there.
import { readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// The files in folders that a browser has finished writing; a name that
// starts with a dot is the browser's own, and one that ends in .part, or
// .download, is still being written.
function finished_files(folders) {
  const files = [];
  for (const folder of folders) {
    let names = [];
    try {
      names = readdirSync(folder);
    } catch {
      continue;
    }
    for (const name of names) {
      const path = join(folder, name);
      if (!name.startsWith('.') && statSync(path).isFile()) {
        files.push({ name, path });
      }
    }
  }
  return files;
}

function still_writing(folders) {
  return finished_files(folders).some((file) => /\.(part|download)$/.test(file.name));
}

export function empty_downloads(folders) {
  for (const file of finished_files(folders)) {
    rmSync(file.path);
  }
}

// Waits for the one file that a click on a download link makes, and reads it.
export async function wait_for_download(folders, timeout_ms = 20000) {
  const deadline = Date.now() + timeout_ms;
  let last_size = -1;
  while (Date.now() < deadline) {
    const files = finished_files(folders);
    if (files.length === 1 && !still_writing(folders)) {
      const size = statSync(files[0].path).size;
      if (size === last_size && size > 0) {
        return { name: files[0].name, bytes: readFileSync(files[0].path) };
      }
      last_size = size;
    } else if (files.length > 1 && !still_writing(folders)) {
      throw new Error('one download made ' + files.length + ' files: ' + files.map((file) => file.name).join(', '));
    }
    await pause(100);
  }
  throw new Error('no download arrived within ' + timeout_ms / 1000 + ' s');
}
