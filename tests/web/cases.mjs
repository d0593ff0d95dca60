// The cases that every engine runs through the page, as a person would: two
// files picked, Convert pressed, the run's text and the download read. What
// the page must show of the conversion itself (the run's text, the MIF's
// bytes) is not written here: prepare_cases runs the native program on the
// same files, under the same names, and takes its output as the expected one.
// What only the page shows (the rows of the map, the folding line) is given
// here for the small fixtures, where it can be read off the records.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

// One Intel HEX record: the count, the address, the type, the data and the
// checksum that makes the record's bytes sum to zero.
export function hex_record(type, address, data) {
  const bytes = [data.length, (address >> 8) & 0xff, address & 0xff, type, ...data];
  const checksum = (0x100 - (bytes.reduce((sum, byte) => sum + byte, 0) & 0xff)) & 0xff;
  return ':' + [...bytes, checksum].map((byte) => byte.toString(16).toUpperCase().padStart(2, '0')).join('') + '\n';
}

const end_of_file = ':00000001FF\n';
const counting = (count, from = 0) => Array.from({ length: count }, (_, i) => (from + i) & 0xff);
const filled = (count, value) => new Array(count).fill(value);

function read_example(examples, name) {
  return readFileSync(join(examples, name), 'latin1');
}

// A record's checksum changed by one, on the given line (counted from 1).
function with_bad_checksum(text, line_number) {
  const lines = text.split('\n');
  const line = lines[line_number - 1];
  const checksum = parseInt(line.slice(-2), 16);
  lines[line_number - 1] = line.slice(0, -2) + ((checksum + 1) & 0xff).toString(16).toUpperCase().padStart(2, '0');
  return lines.join('\n');
}

// 16 bytes at 0x4000, past the image's last location, and 32 at 0x10000
// (an extended linear address of 1): both fold onto the image's bottom.
function folding_file() {
  return hex_record(0, 0x4000, counting(16, 0x40)) + hex_record(4, 0, [0x00, 0x01]) +
         hex_record(0, 0x0000, counting(32, 0x80)) + end_of_file;
}

// A file of about size bytes: 32-byte records over many 64 KiB segments, so
// that it folds many times over and covers the whole image.
export function large_file(size) {
  const parts = [];
  let length = 0;
  for (let segment = 0; length < size; ++segment) {
    const header = hex_record(4, 0, [(segment >> 8) & 0xff, segment & 0xff]);
    parts.push(header);
    length += header.length;
    for (let address = 0; address < 0x10000 && length < size; address += 32) {
      const record = hex_record(0, address, counting(32, segment + (address >> 5)));
      parts.push(record);
      length += record.length;
    }
  }
  parts.push(end_of_file);
  return parts.join('');
}

const large_size = 24 * 1024 * 1024;

// Each case: the files to write (name and text), the two picked (by name; the
// same name twice is the same file picked twice), and what only the page
// shows. rows: the map's rows in words. folds: the folding lines expected,
// as [file name, bytes]; none for a run where nothing folds. progress: the
// bar must show the reading. cancel: Cancel is pressed while the bar shows
// the reading, and the run must offer nothing; the case after it shows that
// the page is ready for the next run.
export function case_table(examples) {
  const prog = read_example(examples, 'prog.hex');
  const data = read_example(examples, 'data.hex');
  const large = large_file(large_size);
  const examples_rows = '0000-001F first file\n0020-002F second file over the first\n0030-003F first file\n' +
                        '0040-3FEF no file\n3FF0-3FFF second file\n';
  return [
    { name: 'the examples', files: { 'prog.hex': prog, 'data.hex': data }, pick: ['prog.hex', 'data.hex'],
      rows: examples_rows, folds: [] },
    { name: 'the examples the other way round', files: { 'data.hex': data, 'prog.hex': prog }, pick: ['data.hex', 'prog.hex'],
      rows: '0000-001F second file\n0020-002F second file over the first\n0030-003F second file\n' +
            '0040-3FEF no file\n3FF0-3FFF first file\n', folds: [] },
    { name: 'a second file that covers the whole first',
      files: { 'low.hex': hex_record(0, 0x10, filled(16, 0x11)) + end_of_file,
               'wide.hex': hex_record(0, 0x00, filled(32, 0x22)) + hex_record(0, 0x20, filled(16, 0x33)) + end_of_file },
      pick: ['low.hex', 'wide.hex'],
      rows: '0000-000F second file\n0010-001F second file over the first\n0020-002F second file\n0030-3FFF no file\n',
      folds: [] },
    { name: 'a bad checksum in the first file', files: { 'prog.hex': with_bad_checksum(prog, 3), 'data.hex': data },
      pick: ['prog.hex', 'data.hex'] },
    { name: 'a bad checksum in the second file', files: { 'prog.hex': prog, 'data.hex': with_bad_checksum(data, 2) },
      pick: ['prog.hex', 'data.hex'] },
    { name: 'a first file without an extension', files: { 'prog': prog, 'data.hex': data }, pick: ['prog', 'data.hex'] },
    { name: 'an empty first file', files: { 'empty.hex': '', 'data.hex': data }, pick: ['empty.hex', 'data.hex'],
      rows: '0000-001F no file\n0020-002F second file\n0030-3FEF no file\n3FF0-3FFF second file\n', folds: [] },
    { name: 'an empty second file', files: { 'prog.hex': prog, 'empty.hex': '' }, pick: ['prog.hex', 'empty.hex'],
      rows: '0000-003F first file\n0040-3FFF no file\n', folds: [] },
    { name: 'the same file picked twice', files: { 'prog.hex': prog }, pick: ['prog.hex', 'prog.hex'],
      rows: '0000-003F second file over the first\n0040-3FFF no file\n', folds: [] },
    { name: 'data past 3FFF in the second file', files: { 'prog.hex': prog, 'high.hex': folding_file() },
      pick: ['prog.hex', 'high.hex'],
      rows: '0000-001F second file over the first\n0020-003F first file\n0040-3FFF no file\n',
      folds: [['high.hex', 48]] },
    { name: 'data past 3FFF in the first file', files: { 'high.hex': folding_file(), 'data.hex': data },
      pick: ['high.hex', 'data.hex'],
      rows: '0000-001F first file\n0020-002F second file\n0030-3FEF no file\n3FF0-3FFF second file\n',
      folds: [['high.hex', 48]] },
    { name: 'a large first file, cancelled', files: { 'large.hex': large, 'data.hex': data },
      pick: ['large.hex', 'data.hex'], cancel: true },
    { name: 'a large first file', files: { 'large.hex': large, 'data.hex': data },
      pick: ['large.hex', 'data.hex'], progress: true },
  ];
}

// The native program's run on a case's files, under the names the page
// gives them (a picked file's name has no folder): its standard output, its
// exit status and the MIF it made, if any.
function run_reference(program, folder, picked) {
  let text;
  let status = 0;
  try {
    text = execFileSync(program, picked, { cwd: folder, encoding: 'latin1', stdio: ['ignore', 'pipe', 'inherit'],
                                           argv0: 'orvane' });
  } catch (failure) {
    if (typeof failure.status !== 'number') {
      throw failure;
    }
    text = failure.stdout.toString();
    status = failure.status;
  }
  // The output's name as the run's own text gives it.
  const named = /to '([^']*)'\.\.\./.exec(text);
  const made = status === 0 && named !== null && existsSync(join(folder, named[1]));
  return { text, status, mif: made ? readFileSync(join(folder, named[1])) : null };
}

// Writes every case's files in a folder of its own under root and runs the
// native program there. Each case gains folder, paths (the two picked files'
// paths), sizes, and expected: { text, status, mif }.
export function prepare_cases(cases, root, program) {
  const reference = resolve(program);
  return cases.map((item, index) => {
    const folder = join(root, 'case-' + String(index).padStart(2, '0'));
    mkdirSync(folder, { recursive: true });
    for (const [name, text] of Object.entries(item.files)) {
      writeFileSync(join(folder, name), text, 'latin1');
    }
    const expected = run_reference(reference, folder, item.pick);
    const paths = item.pick.map((name) => join(folder, name));
    const sizes = item.pick.map((name) => Buffer.byteLength(item.files[name], 'latin1'));
    return { ...item, folder, paths, sizes, expected };
  });
}

// What `orvane -v` prints, for the page's banner.
export function reference_banner(program) {
  return execFileSync(program, ['-v'], { encoding: 'latin1', argv0: 'orvane' }).toString();
}
