// The worker: one conversion, in a fresh instance of the converter's module,
// then nothing more. The page sends the two files; the worker answers with
// the run's text and, after a success, the MIF and what landed where. Every
// rule of the conversion is the module's; this file only moves bytes.
//
// It runs after the module's JavaScript (create_orvane_module) and the
// module's bytes (orvane_wasm_base64), which the page's assembly puts before
// it.
'use strict';

// The browser's cost per read is high: the loader's own 64 KiB blocks, each
// a read of the file, made 64 MB take seconds. Each file is read in slices of
// this size, and the loader's reads are served from the slice in hand.
const slice_size = 4 * 1024 * 1024;

let read_so_far = 0;
let total_size = 0;

function post_progress() {
  self.postMessage({ type: 'progress', read: read_so_far, total: total_size });
}

// A file as the module reads it: its size and a way to read a part of it.
// A picked File is read in the worker as the conversion goes, never copied
// whole; bytes that the page read itself (where the browser will not let a
// worker read a picked file) are used where they are.
function source_of(input) {
  if (input.bytes !== undefined) {
    const bytes = new Uint8Array(input.bytes);
    return { size: bytes.length, read: (start, end) => bytes.subarray(start, end) };
  }
  const reader = new FileReaderSync();
  const file = input.file;
  return {
    size: file.size,
    read: (start, end) => new Uint8Array(reader.readAsArrayBuffer(file.slice(start, end))),
  };
}

// The first slice of each file, read before the run: a browser that refuses
// to read a picked file in a worker says so here, before the run prints
// anything, and the page can read it another way.
function first_slice(source) {
  const end = Math.min(source.size, slice_size);
  const bytes = source.read(0, end);
  read_so_far += bytes.length;
  return { start: 0, bytes };
}

// Read operations for a file of the module's file system whose bytes come
// from source. A read that fails later (the file changed or went away) is an
// input/output error, which the loader reports as the command line does.
function sliced_read_operations(module, source, slice, eio) {
  return {
    llseek: module.FS.filesystems.WORKERFS.stream_ops.llseek,
    read: (stream, buffer, offset, length, position) => {
      if (position >= source.size) {
        return 0;
      }
      if (position < slice.start || position >= slice.start + slice.bytes.length) {
        try {
          slice.bytes = source.read(position, Math.min(source.size, position + slice_size));
        } catch (error) {
          throw new module.FS.ErrnoError(eio);
        }
        slice.start = position;
        read_so_far += slice.bytes.length;
        post_progress();
      }
      const from = position - slice.start;
      const count = Math.min(length, slice.bytes.length - from);
      buffer.set(slice.bytes.subarray(from, from + count), offset);
      return count;
    },
  };
}

function decode_base64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

// A fresh instance whose standard output is collected byte for byte, line
// ends and all.
async function new_module(output) {
  return create_orvane_module({
    wasmBinary: decode_base64(orvane_wasm_base64),
    stdout: (byte) => { if (byte !== null) output.push(byte); },
    print: () => {},
    printErr: () => {},
  });
}

function text_of(output) {
  return new TextDecoder().decode(new Uint8Array(output));
}

async function print_banner() {
  const output = [];
  const module = await new_module(output);
  module.ccall('web_print_banner', null, [], []);
  self.postMessage({ type: 'banner', text: text_of(output) });
}

// Mounts the input at /first or /second (two picked files may share a name)
// and returns its path.
function mount_input(module, folder, input, source, slice, eio) {
  const name = 'input';
  module.FS.mkdir(folder);
  module.FS.mount(module.FS.filesystems.WORKERFS, { blobs: [{ name, data: new Blob() }] }, folder);
  const path = folder + '/' + name;
  const node = module.FS.lookupPath(path).node;
  node.size = source.size;
  node.stream_ops = sliced_read_operations(module, source, slice, eio);
  return path;
}

async function convert(inputs) {
  const sources = inputs.map(source_of);
  total_size = sources[0].size + sources[1].size;
  let slices;
  try {
    slices = sources.map(first_slice);
  } catch (error) {
    self.postMessage({ type: 'unreadable', name: error.name, message: error.message });
    return;
  }
  post_progress();
  const output = [];
  const module = await new_module(output);
  const eio = module.ccall('web_input_output_error', 'number', [], []);
  const first_path = mount_input(module, '/first', inputs[0], sources[0], slices[0], eio);
  const second_path = mount_input(module, '/second', inputs[1], sources[1], slices[1], eio);
  const mif_path = '/output.mif';
  const status = module.ccall('web_convert', 'number', ['string', 'string', 'string', 'string', 'string'],
    [first_path, inputs[0].name, second_path, inputs[1].name, mif_path]);
  const answer = { type: 'done', status, text: text_of(output) };
  const transfers = [];
  if (status === 0) {
    answer.output_name = module.UTF8ToString(module.ccall('web_output_name', 'number', [], []));
    answer.mif = module.FS.readFile(mif_path);
    const sources_at = module.ccall('web_location_sources', 'number', [], []);
    const count = module.ccall('web_location_count', 'number', [], []);
    answer.sources = module.HEAPU8.slice(sources_at, sources_at + count);
    answer.rows = module.UTF8ToString(module.ccall('web_location_rows', 'number', [], []));
    answer.folding = module.UTF8ToString(module.ccall('web_folding_lines', 'number', [], []));
    transfers.push(answer.mif.buffer, answer.sources.buffer);
  }
  self.postMessage(answer, transfers);
}

// Any failure here, an exception in the module among them, reaches the page
// in words instead of leaving it waiting.
self.onmessage = (event) => {
  const request = event.data;
  const run = request.type === 'banner' ? print_banner() : convert(request.inputs);
  run.catch((error) => {
    self.postMessage({ type: 'failure', message: String(error && error.message ? error.message : error) });
  });
};
