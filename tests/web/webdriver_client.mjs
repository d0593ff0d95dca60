// A small W3C WebDriver client: the few commands the tests use, each an
// HTTP request to a driver on the loopback interface.
const element_key = 'element-6066-11e4-a52e-4f735466cecf';

async function command(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) {
    const value = answer.value || {};
    throw new Error(method + ' ' + path + ': ' + value.error + ': ' + value.message);
  }
  return answer.value;
}

// Waits until the driver at base answers, up to timeout_ms.
export async function wait_for_driver(base, timeout_ms) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    try {
      return await command(base, 'GET', '/status');
    } catch (failure) {
      if (Date.now() > deadline) {
        throw new Error('the WebDriver driver did not answer at ' + base + ': ' + failure.message);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// A session: returns the commands on it. An element is a reference that
// the driver gave, as it gave it.
export async function new_session(base, capabilities) {
  const created = await command(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
  const session = base + '/session/' + created.sessionId;
  const on_session = (method, path, body) => command(session, method, path, body);
  const element_path = (element) => '/element/' + element[element_key];
  return {
    capabilities: created.capabilities,
    navigate: (url) => on_session('POST', '/url', { url }),
    execute: (script, args = []) => on_session('POST', '/execute/sync', { script, args }),
    click: (element) => on_session('POST', element_path(element) + '/click', {}),
    // For a file input, the text sent is the path of the file to pick.
    send_keys: (element, text) => on_session('POST', element_path(element) + '/value', { text }),
    screenshot: () => on_session('GET', '/screenshot'),
    close: () => on_session('DELETE', ''),
  };
}
