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
// a read of the file, made 64 MB take seconds. So the files are read in
// slices of this size, by a second worker (the reader, below) that the page
// starts beside the conversion, joined to it by a message channel, and that
// stays up to slices_ahead slices ahead of it.
// A run thus holds a few slices of each file, whatever its size.
const slice_size = 4 * 1024 * 1024;
const slices_ahead = 3;

let read_so_far = 0;
let total_size = 0;

function post_progress() {
  self.postMessage({ type: 'progress', read: read_so_far, total: total_size });
}

// The reader: reads each picked file in order, a slice at a time, and posts
// each slice to the conversion, waiting while slices_ahead of them are not
// yet taken. A slice the browser will not read ends the reading with the
// error's name.
async function read_files(files, port) {
  let in_flight = 0;
  let on_taken = null;
  port.onmessage = () => {
    in_flight -= 1;
    if (on_taken !== null) {
      const go_on = on_taken;
      on_taken = null;
      go_on();
    }
  };
  const reader = new FileReaderSync();
  for (let input = 0; input < files.length; ++input) {
    const file = files[input];
    for (let start = 0; file !== null && start < file.size; start += slice_size) {
      while (in_flight >= slices_ahead) {
        await new Promise((resolve) => { on_taken = resolve; });
      }
      let bytes;
      try {
        bytes = reader.readAsArrayBuffer(file.slice(start, start + slice_size));
      } catch (error) {
        port.postMessage({ type: 'failed', input, name: error.name });
        return;
      }
      in_flight += 1;
      port.postMessage({ type: 'slice', input, bytes }, [bytes]);
    }
  }
}

// An input as the conversion reads it: the slices that have arrived, the one
// in hand, and whether the browser refused a read.
function new_reading(size) {
  return { size, arrived: 0, queue: [], slice: new Uint8Array(0), at: 0, error: null, on_arrival: null };
}

function arrive(readings, message) {
  const reading = readings[message.input];
  if (message.type === 'slice') {
    reading.queue.push(new Uint8Array(message.bytes));
    reading.arrived += message.bytes.byteLength;
  } else {
    reading.error = message.name;
  }
  const waiting = reading.on_arrival;
  reading.on_arrival = null;
  if (waiting !== null) {
    waiting();
  }
}

// Starts reading the inputs: picked Files from the reader at the other end of
// port, bytes that the page read itself (where the browser will not let a
// worker read a picked file) as slices of what is there.
function start_reading(inputs, port) {
  const readings = inputs.map((input) => new_reading(input.bytes !== undefined ? input.bytes.byteLength : input.file.size));
  inputs.forEach((input, index) => {
    for (let start = 0; input.bytes !== undefined && start < input.bytes.byteLength; start += slice_size) {
      arrive(readings, { type: 'slice', input: index, bytes: input.bytes.slice(start, start + slice_size) });
    }
  });
  if (port !== undefined) {
    port.onmessage = (event) => arrive(readings, event.data);
  }
  return { readings, reader: port !== undefined ? port : null };
}

// Resolves with the first failure's name, or null, once the first input
// that has any bytes has its first slice: a browser that refuses to read a
// picked file in a worker says so there, before the run prints anything, and
// the page can read the files another way.
function first_read(readings) {
  return new Promise((resolve) => {
    const check = () => {
      const reading = readings.find((candidate) => candidate.size > 0);
      if (reading === undefined || reading.queue.length > 0) {
        resolve(null);
      } else if (reading.error !== null) {
        resolve(reading.error);
      } else {
        reading.on_arrival = check;
      }
    };
    check();
  });
}

// The module's read of an input (page_input.js): wake_up gets the count of
// bytes copied to buffer, 0 at the input's end, or -1 where the browser would
// not read it, which the loader reports as the command line reports a failed
// read. Where the next slice has not arrived, the module waits for it.
function read_input(module, reading, reader, buffer, size, wake_up) {
  const serve = () => {
    if (reading.at === reading.slice.length && reading.queue.length > 0) {
      reading.slice = reading.queue.shift();
      reading.at = 0;
      read_so_far += reading.slice.length;
      post_progress();
      if (reader !== null) {
        reader.postMessage({ type: 'taken' });
      }
    }
    if (reading.at < reading.slice.length) {
      const count = Math.min(size, reading.slice.length - reading.at);
      module.HEAPU8.set(reading.slice.subarray(reading.at, reading.at + count), buffer);
      reading.at += count;
      wake_up(count);
    } else if (reading.error !== null) {
      wake_up(-1);
    } else if (reading.arrived >= reading.size) {
      wake_up(0);
    } else {
      reading.on_arrival = serve;
    }
  };
  serve();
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
// ends and all, and whose inputs are read from reading.readings.
async function new_module(output, reading) {
  const module = await create_orvane_module({
    wasmBinary: decode_base64(orvane_wasm_base64),
    stdout: (byte) => { if (byte !== null) output.push(byte); },
    print: () => {},
    printErr: () => {},
    read_input: (input, buffer, size, wake_up) =>
      read_input(module, reading.readings[input], reading.reader, buffer, size, wake_up),
  });
  return module;
}

function text_of(output) {
  return new TextDecoder().decode(new Uint8Array(output));
}

async function print_banner() {
  const output = [];
  const module = await new_module(output, null);
  module.ccall('web_print_banner', null, [], []);
  self.postMessage({ type: 'banner', text: text_of(output) });
}

async function convert(inputs, port) {
  const reading = start_reading(inputs, port);
  total_size = reading.readings[0].size + reading.readings[1].size;
  const refused = await first_read(reading.readings);
  if (refused !== null) {
    self.postMessage({ type: 'unreadable', name: refused });
    return;
  }
  post_progress();
  const output = [];
  const module = await new_module(output, reading);
  const mif_path = '/output.mif';
  const status = await module.ccall('web_convert', 'number', ['string', 'string', 'string'],
    [inputs[0].name, inputs[1].name, mif_path], { async: true });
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
  if (request.type === 'read') {
    read_files(request.files, request.port);
    return;
  }
  const run = request.type === 'banner' ? print_banner() : convert(request.inputs, request.port);
  run.catch((error) => {
    self.postMessage({ type: 'failure', message: String(error && error.message ? error.message : error) });
  });
};
