// Typing into the real window and reading, byte for byte, what a pane's program receives: a
// reader in the pane puts its terminal in raw mode (no echo, no line editing, no signals from
// keys) and appends every byte it reads to a file. Keys go in with xdotool (key names, or key
// codes sent through XTest), each press followed by a separator key, so that the bytes of one
// press are those read between two separators.
import { readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { poll } from '../host-app.mjs';

/**
 * Page-side, after app-probe.mjs's prelude: reports `{ prompted: true }` once the first pane's
 * shell shows its prompt, `{ mark, pane }` for each private OSC 7777 a pane prints, and the tab count.
 */
export const markObserver = `
probe.ready(1).then(() => report({ prompted: true }));
const seen = new WeakSet();
setInterval(() => {
  const handle = window.__tarnwick;
  if (!handle?.ready()) return;
  const { store, pool } = handle.app.ctrl;
  for (const id of store.paneIdsInActiveTab) {
    const term = pool.get(id);
    if (!term || seen.has(term)) continue;
    seen.add(term);
    term.parser.registerOscHandler(7777, (mark) => {
      report({ mark, pane: id });
      return true;
    });
  }
  const tabs = store.ws?.tabs.length ?? 0;
  if (tabs !== window.__tabsReported) {
    window.__tabsReported = tabs;
    report({ tabs });
  }
}, 50);
`;

/** The separator typed after each press, and its byte. */
const SEPARATOR_KEY = 'F12';
const SEPARATOR = '\x1b[24~';

/**
 * Starts the reader in the focused pane of `host` (its shell reading a line) and resolves to it:
 * `press(keys)` types the xdotool key arguments and resolves with the text read for them,
 * `typed(run)` does the same for whatever `run()` types, `read()` is everything read so far.
 * With `bracketed`, the reader first turns bracketed paste on, as a shell reading a line does.
 */
export async function startReader(host, file, { bracketed = false, mark = 'reader' } = {}) {
  const start = bracketed ? "\\e[?2004h" : '';
  await host.typeLine(`stty raw -echo && printf '${start}\\e]7777;${mark}\\a' && exec cat > ${file}`);
  await host.next((r) => r.mark === mark);
  await poll(() => stat(file).then(() => true, () => false), 'the reader\'s file');
  const read = async () => (await readFile(file)).toString('utf8');
  let taken = 0;
  const typed = async (run) => {
    await run();
    await host.x('xdotool', ['key', SEPARATOR_KEY]);
    let text = '';
    const all = await poll(async () => {
      text = await read();
      return text.indexOf(SEPARATOR, taken) >= 0 && text;
    }, 'the separator after a key', 20000).catch((error) => {
      throw new Error(`${error.message}; read since the last one: ${JSON.stringify(text.slice(taken))}`);
    });
    const end = all.indexOf(SEPARATOR, taken);
    const got = all.slice(taken, end);
    taken = end + SEPARATOR.length;
    return got;
  };
  return {
    read,
    typed,
    press: (...keys) => typed(() => host.x('xdotool', ['key', '--delay', '30', ...keys])),
  };
}

/** Sets the keyboard layout of the program's display (`setxkbmap` arguments). */
export function setLayout(host, ...args) {
  return host.x('setxkbmap', args);
}

/**
 * Makes the key named `key` in the layout of the program's display (an XKB name, such as AE01)
 * give `keysym` alone, until the layout is set again; `folder` takes the keymap file on the way.
 * xdotool types a character the layout lacks by binding a spare key code for the one keystroke and
 * unbinding it right after, which loses the key when the program looks it up only after that.
 */
export async function bindKey(host, folder, key, keysym) {
  const display = host.display.DISPLAY;
  const file = path.join(folder, 'keymap.xkb');
  await host.x('xkbcomp', ['-xkb', display, file]);
  const keymap = await readFile(file, 'utf8');
  const bound = keymap.replace(new RegExp(`key <${key}> \\{[^}]*\\};`), `key <${key}> { [ ${keysym} ] };`);
  if (bound === keymap) throw new Error(`no key <${key}> in the layout`);
  await writeFile(file, bound);
  await host.x('xkbcomp', [file, display]);
}
