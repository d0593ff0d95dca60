// Makes the one-file page: page.html with page.css and page.js inlined, and
// the worker (the module's JavaScript, its WebAssembly as base64 and
// worker.js) as a script the page starts from a blob: URL. The policy allows
// exactly these inline blocks, by their hashes, and loads nothing else.
//
//   node assemble_page.mjs WEB_DIR MODULE_JS MODULE_WASM OUTPUT_HTML
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [web_dir, module_js, module_wasm, output] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Text inside a script element must not end it, nor start a comment that would
// change how the rest is read.
function check_script_text(name, text) {
  for (const sequence of ['</script', '<!--']) {
    if (text.toLowerCase().includes(sequence)) {
      throw new Error(name + ' contains "' + sequence + '" and cannot be inlined');
    }
  }
  return text;
}

const hash = (text) => "'sha256-" + createHash('sha256').update(text, 'utf8').digest('base64') + "'";

const worker = check_script_text('the worker',
  read(module_js) + '\nconst orvane_wasm_base64 = "' + readFileSync(module_wasm).toString('base64') + '";\n' +
  read(join(web_dir, 'worker.js')));
const script = check_script_text('page.js', read(join(web_dir, 'page.js')));
const style = read(join(web_dir, 'page.css'));

// Nothing may be fetched or connected to. The page's script and style are
// allowed by hash; the worker is started from a blob: URL and compiles the
// module ('wasm-unsafe-eval', which allows WebAssembly and not eval); the
// download is a blob: URL too.
const policy = [
  "default-src 'none'",
  "script-src " + hash(script) + " 'wasm-unsafe-eval'",
  "style-src " + hash(style),
  'worker-src blob:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const parts = { '@CSP@': policy, '@PAGE_CSS@': style, '@PAGE_JS@': script, '@WORKER_JS@': worker };
const page = read(join(web_dir, 'page.html')).replace(/@(CSP|PAGE_CSS|PAGE_JS|WORKER_JS)@/g, (marker) => parts[marker]);
writeFileSync(output, page);
