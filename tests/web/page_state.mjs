// What the tests read from the page, by a function that runs inside it:
// page_helpers is sent to the browser as its source text, so it holds
// everything it uses, and in_page(name, ...args) is the expression that calls
// one of its helpers. Elements are found as assistive technology finds them: by
// their role and accessible name, never by an id or a class. The names
// computed here cover what the page uses (aria-labelledby, aria-label, a
// label, a button's or a link's text); in Chromium, Playwright's own locators
// find the controls, by the full rules.
export function page_helpers() {
  const squeeze = (text) => (text || '').replace(/\s+/g, ' ').trim();
  const text_of_ids = (ids) => ids.split(/\s+/).map((id) => document.getElementById(id))
    .filter((element) => element !== null).map((element) => element.textContent).join(' ');
  const accessible_name = (element) => {
    if (element.hasAttribute('aria-labelledby')) {
      return squeeze(text_of_ids(element.getAttribute('aria-labelledby')));
    }
    if (element.hasAttribute('aria-label')) {
      return squeeze(element.getAttribute('aria-label'));
    }
    if (element.labels && element.labels.length > 0) {
      return squeeze([...element.labels].map((label) => label.textContent).join(' '));
    }
    if (element.matches('button, a[href]')) {
      return squeeze(element.textContent);
    }
    return squeeze(element.getAttribute('title'));
  };
  const selectors = { file: 'input[type=file]', button: 'button, input[type=button], input[type=submit], [role=button]',
                      link: 'a[href], [role=link]', any: '*' };
  // A file input may be drawn hidden under its label, so it counts as shown
  // where its label is.
  const shown = (element) => element.getClientRects().length > 0 ||
    (element.labels !== undefined && element.labels !== null &&
     [...element.labels].some((label) => label.getClientRects().length > 0));
  // Every shown element of kind whose accessible name is name: kind is
  // 'file' (a file input), 'button', 'link' or 'any'; a name ending in '*'
  // is a prefix.
  const find_all = (kind, name) => [...document.querySelectorAll(selectors[kind])].filter((element) => {
    const own = accessible_name(element);
    return shown(element) && (name.endsWith('*') ? own.startsWith(name.slice(0, -1)) : own === name);
  });
  const only = (elements) => (elements.length === 1 ? elements[0] : null);
  const text = (element) => (element === null ? null : element.textContent);
  const progress_bar = () => document.querySelector('progress, [role=progressbar]');
  const bar_state = (bar) => ({
    shown: bar.getClientRects().length > 0,
    value: Number(bar.getAttribute('aria-valuenow') ?? bar.value),
    max: Number(bar.getAttribute('aria-valuemax') ?? bar.max),
  });
  return {
    find: (kind, name) => only(find_all(kind, name)),
    // Everything a case checks, read at once: the outcome said in words, the
    // run's text, the download links, the state of the buttons, the rows of
    // the map, the lines about folding, the progress bar and the banner.
    state: () => {
      const convert = only(find_all('button', 'Convert'));
      const cancel = only(find_all('button', 'Cancel'));
      const bar = progress_bar();
      return {
        status: [...document.querySelectorAll('[role=status]')].filter((element) => shown(element))
          .map((element) => squeeze(element.textContent)).join(' '),
        run_text: text(only(find_all('any', "The run's text"))),
        downloads: find_all('link', 'Download *').map((link) => squeeze(link.textContent)),
        convert_enabled: convert !== null && !convert.disabled,
        cancel_enabled: cancel !== null && !cancel.disabled,
        rows: text(only(find_all('any', 'Locations by source'))),
        fold_lines: document.body.innerText.split('\n').filter((line) => /\bfolds?\b/i.test(line)),
        map_shown: find_all('any', 'Map *').some((element) => element.getAttribute('role') === 'img'),
        progress: bar === null ? null : bar_state(bar),
        banner: text(only(find_all('any', 'Version'))),
      };
    },
    // Watches the progress bar from now on and keeps every state in which it
    // is shown. With press_cancel, presses Cancel the first time the bar
    // shows a part of the files read, as a person would who changed their
    // mind once the reading had begun; a driver's round trip could come too
    // late for a run that reads 24 MB in a fraction of a second.
    watch_progress: (press_cancel) => {
      const seen = [];
      window.orvane_progress_seen = seen;
      let pressed = false;
      const look = () => {
        const bar = progress_bar();
        if (bar === null || !bar_state(bar).shown) {
          return;
        }
        const now = bar_state(bar);
        seen.push(now);
        const cancel = only(find_all('button', 'Cancel'));
        if (press_cancel && !pressed && now.value > 0 && now.value < now.max && cancel !== null && !cancel.disabled) {
          pressed = true;
          seen.push({ cancelled_at: now.value });
          cancel.click();
        }
      };
      if (window.orvane_progress_observer) {
        window.orvane_progress_observer.disconnect();
      }
      window.orvane_progress_observer = new MutationObserver(look);
      window.orvane_progress_observer.observe(document.body, { attributes: true, subtree: true, childList: true,
                                                               characterData: true });
      return true;
    },
    progress_seen: () => window.orvane_progress_seen || [],
    // The element that has the keyboard's focus: its tag, its type if it
    // is an input, and its accessible name.
    focused: () => {
      const element = document.activeElement;
      if (element === null || element === document.body) {
        return null;
      }
      return { tag: element.tagName.toLowerCase(), type: element.getAttribute('type'), name: accessible_name(element) };
    },
  };
}

// The expression that calls helper name with args, for a driver to evaluate
// in the page; a W3C WebDriver client puts it after return.
export function in_page(name, ...args) {
  return '(' + page_helpers.toString() + ')()[' + JSON.stringify(name) + '](...' + JSON.stringify(args) + ')';
}
