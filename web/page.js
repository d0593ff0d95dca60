// The page: picks the files, runs each conversion in a fresh worker, and
// shows what the worker returns. It computes nothing of the conversion.
'use strict';

// Where a browser will not let the worker read a picked file (WebKit, with the
// page opened from disk), the page reads the files itself and hands the bytes
// over. That copies them whole, so only up to this size.
const main_thread_read_limit = 256 * 1024 * 1024;
// Smaller runs end before a progress bar could say anything.
const progress_shown_from = 4 * 1024 * 1024;

const element = (id) => document.getElementById(id);
const worker_url = URL.createObjectURL(new Blob([element('worker-source').textContent],
                                                { type: 'text/javascript' }));

let running = null; // { worker, reader } while a conversion runs
let download_url = null;

function start_worker(on_message, on_error) {
  const worker = new Worker(worker_url);
  worker.onmessage = (event) => on_message(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    on_error(event.message || 'the worker could not run');
  };
  worker.onmessageerror = () => on_error('a message from the worker could not be read');
  return worker;
}

function show_banner() {
  const worker = start_worker((answer) => {
    if (answer.type === 'banner') {
      element('banner').textContent = answer.text;
    }
    worker.terminate();
  }, () => worker.terminate());
  worker.postMessage({ type: 'banner' });
}

function megabytes(count) {
  return (count / (1024 * 1024)).toFixed(1) + ' MiB';
}

function show_progress(read, total) {
  const bar = element('progress');
  bar.max = Math.max(total, 1);
  bar.value = Math.min(read, total);
  bar.setAttribute('aria-valuetext', megabytes(read) + ' of ' + megabytes(total) + ' read');
  element('progress-text').textContent = megabytes(Math.min(read, total)) + ' of ' + megabytes(total) + ' read';
}

function say(outcome) {
  element('outcome').textContent = outcome;
}

// Takes away everything an earlier run showed, so that nothing of it stands
// as if it were the new run's.
function clear_result() {
  if (download_url !== null) {
    URL.revokeObjectURL(download_url);
    download_url = null;
  }
  element('download-area').replaceChildren();
  element('console').textContent = '';
  element('folding').replaceChildren();
  element('rows').textContent = '';
  element('preview').textContent = '';
  element('result').hidden = true;
}

function show_download(name, mif) {
  download_url = URL.createObjectURL(new Blob([mif], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = download_url;
  link.download = name;
  link.textContent = 'Download ' + name;
  element('download-area').replaceChildren(link);
}

function draw_map(sources) {
  const canvas = element('map');
  const context = canvas.getContext('2d');
  const style = getComputedStyle(document.documentElement);
  const colours = [0, 1, 2, 3].map((source) => {
    const hex = style.getPropertyValue('--source-' + source).trim().replace('#', '');
    return [0, 2, 4].map((at) => parseInt(hex.slice(at, at + 2), 16));
  });
  const picture = context.createImageData(canvas.width, canvas.height);
  for (let i = 0; i < sources.length; ++i) {
    const colour = colours[sources[i]];
    picture.data.set([colour[0], colour[1], colour[2], 255], 4 * i);
  }
  context.putImageData(picture, 0, 0);
}

function show_preview(mif) {
  const head = new TextDecoder().decode(mif.subarray(0, 4096));
  element('preview').textContent = head.split('\n').slice(0, 16).join('\n');
}

function show_folding(lines) {
  const paragraphs = lines.split('\n').filter((line) => line !== '').map((line) => {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    return paragraph;
  });
  element('folding').replaceChildren(...paragraphs);
}

function show_done(answer) {
  element('console').textContent = answer.text;
  if (answer.status !== 0) {
    say('The conversion failed: the run\'s text below says why. No file was made.');
    return;
  }
  show_download(answer.output_name, answer.mif);
  show_folding(answer.folding);
  draw_map(answer.sources);
  element('rows').textContent = answer.rows;
  show_preview(answer.mif);
  element('result').hidden = false;
  say('Converted: ' + answer.output_name + ' is ready to download.');
}

function set_running(is_running) {
  element('convert').disabled = is_running;
  element('cancel').disabled = !is_running;
  if (!is_running) {
    element('progress-area').hidden = true;
  }
}

function finish_run() {
  if (running !== null) {
    running.worker.terminate();
    if (running.reader !== null) {
      running.reader.terminate();
    }
    running = null;
  }
  set_running(false);
}

// The files as the worker takes them: picked Files, which it reads itself,
// or, after it could not, their bytes read here.
async function read_here(files) {
  const total = files[0].size + files[1].size;
  const inputs = [];
  let read = 0;
  for (const file of files) {
    inputs.push({ name: file.name, bytes: await file.arrayBuffer() });
    read += file.size;
    show_progress(read, total);
  }
  return inputs;
}

function run(files, read_by_page) {
  const total = files[0].size + files[1].size;
  const handle = (answer) => {
    if (running === null || running.worker !== worker) {
      return; // from a run that was cancelled
    }
    if (answer.type === 'progress') {
      show_progress(answer.read, answer.total);
    } else if (answer.type === 'done') {
      finish_run();
      show_done(answer);
    } else if (answer.type === 'unreadable') {
      finish_run();
      read_by_page_instead(files);
    } else {
      finish_run();
      say('The conversion stopped: ' + answer.message + '. No file was made. You can try again.');
    }
  };
  const fail = (message) => {
    if (running !== null && running.worker === worker) {
      finish_run();
      say('The conversion stopped: ' + message + '. No file was made. You can try again.');
    }
  };
  const worker = start_worker(handle, fail);
  running = { worker, reader: null };
  set_running(true);
  element('progress-area').hidden = total < progress_shown_from;
  show_progress(0, total);
  if (read_by_page) {
    read_here(files).then((inputs) => {
      if (running !== null && running.worker === worker) {
        worker.postMessage({ type: 'convert', inputs }, inputs.map((input) => input.bytes));
      }
    }, (error) => fail('this browser would not read the files (' + error.name + ')'));
  } else {
    // The reader reads the files beside the conversion and hands it the
    // slices through a channel of their own (worker.js).
    const channel = new MessageChannel();
    running.reader = start_worker(() => {}, fail);
    running.reader.postMessage({ type: 'read', files, port: channel.port2 }, [channel.port2]);
    worker.postMessage({ type: 'convert', inputs: files.map((file) => ({ name: file.name, file })), port: channel.port1 },
                       [channel.port1]);
  }
}

function read_by_page_instead(files) {
  if (files[0].size + files[1].size > main_thread_read_limit) {
    say('This browser will not let the page read these files in the background when the page is opened ' +
        'from disk, and they are too large to read at once. Open the page from a web server instead ' +
        '(for example, run "python3 -m http.server" in its folder and open http://localhost:8000/), ' +
        'or open it in another browser. No file was made.');
    return;
  }
  run(files, true);
}

function convert(event) {
  event.preventDefault();
  if (running !== null) {
    return;
  }
  clear_result();
  const files = [element('first').files[0], element('second').files[0]];
  if (files[0] === undefined || files[1] === undefined) {
    say('Pick two files first: a first and a second HEX file.');
    (files[0] === undefined ? element('first') : element('second')).focus();
    return;
  }
  say('Converting…');
  run(files, false);
}

function cancel() {
  if (running === null) {
    return;
  }
  finish_run();
  clear_result();
  say('Cancelled. No file was made.');
  element('convert').focus();
}

// A file dropped anywhere on a field goes to that field's input.
function accept_drops(field, input) {
  field.addEventListener('dragover', (event) => {
    event.preventDefault();
    field.classList.add('dropping');
  });
  field.addEventListener('dragleave', () => field.classList.remove('dropping'));
  field.addEventListener('drop', (event) => {
    event.preventDefault();
    field.classList.remove('dropping');
    if (event.dataTransfer.files.length > 0) {
      const picked = new DataTransfer();
      picked.items.add(event.dataTransfer.files[0]);
      input.files = picked.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }
  });
}

element('inputs').addEventListener('submit', convert);
element('cancel').addEventListener('click', cancel);
accept_drops(element('first-field'), element('first'));
accept_drops(element('second-field'), element('second'));
// A file dropped elsewhere on the page must not make the browser leave it.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
show_banner();
