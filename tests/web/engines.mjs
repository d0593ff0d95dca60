// The three engines behind one set of actions: open(url), evaluate(expression),
// pick(label, path), press(name), download(name) giving { name, bytes },
// close(). Each engine's module is loaded only when it is asked for.
export async function open_engine(name, options) {
  if (name === 'chromium') {
    return (await import('./engine_chromium.mjs')).open_chromium(options);
  }
  if (name === 'firefox') {
    return (await import('./engine_firefox.mjs')).open_firefox(options);
  }
  if (name === 'webkit') {
    return (await import('./engine_webkit.mjs')).open_webkit(options);
  }
  throw new Error('no engine named ' + JSON.stringify(name) + ': chromium, firefox or webkit');
}
