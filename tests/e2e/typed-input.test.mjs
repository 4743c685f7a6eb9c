// The real program under Xvfb: what is typed reaches the pane's program exactly once and as
// xterm sends it, read byte for byte by a raw reader in the pane. The set-up many desktops
// outside GNOME have: a GTK input-method module installed (fcitx5's) with no daemon running, so
// that the module composes dead keys by itself. Keys go in as key codes through XTest under
// German and Russian layouts, and by name under the US layout.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { poll, startHost } from './host-app.mjs';
import { appConfig, probePrelude } from './lib/app-probe.mjs';
import { bindKey, markObserver, setLayout, startReader } from './lib/typing.mjs';

// The longest text the page has handed the host in one write, reported as it grows.
const writeSizes = `
setInterval(() => {
  const handle = window.__tarnwick;
  if (!handle?.ready() || handle.sized) return;
  handle.sized = true;
  const { backend } = handle.app.ctrl;
  const write = backend.write.bind(backend);
  let longest = 0;
  backend.write = (id, data) => {
    if (data.length > longest) report({ longest: (longest = data.length) });
    return write(id, data);
  };
}, 50);
`;

let host;
let scratch;
let reader;
let windowId;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-typed-'));
  host = await startHost({
    script: probePrelude + markObserver + writeSizes,
    configFile: appConfig({ panes: 1, cwd: scratch }),
    env: { GTK_IM_MODULE: 'fcitx' },
  });
  windowId = await host.windowId();
  await host.x('xdotool', ['windowfocus', '--sync', windowId]);
  await host.next((r) => r.prompted, 30000);
  reader = await startReader(host, path.join(scratch, 'typed.bin'), { bracketed: true });
});

after(async () => {
  await host?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('emoji typed one at a time arrive once each', async () => {
  await setLayout(host, 'us');
  await bindKey(host, scratch, 'AE01', 'U1F600'); // the 1 key, key code 10
  try {
    const got = await reader.typed(async () => {
      for (let n = 0; n < 5; n++) await host.x('xdotool', ['key', '10']);
    });
    assert.equal(got, '😀'.repeat(5));
  } finally {
    await setLayout(host, 'us');
  }
});

test('dead keys on a German layout send what they compose, once', async () => {
  await setLayout(host, 'de');
  // Key codes: 21 is ´ (dead acute, with Shift dead grave), 49 ^ (dead circumflex), 65 the space bar.
  const word = (...codes) => codes.map(String);
  const cases = [
    ['´e ´e a ´e', word(21, 26, 65, 21, 26, 65, 38, 65, 21, 26), 'é é a é'],
    ['four ^ and space', word(49, 65, 49, 65, 49, 65, 49, 65), '^^^^'],
    ['echo `date` café', word(26, 54, 43, 32, 65, 'shift+21', 65, 40, 38, 28, 26, 'shift+21', 65, 65, 54, 38, 41, 21, 26), 'echo `date` café'],
  ];
  try {
    for (const [what, keys, sent] of cases) assert.equal(await reader.press(...keys), sent, what);
  } finally {
    await setLayout(host, 'us');
  }
});

test('keys send what xterm sends', async () => {
  await setLayout(host, 'us');
  const cases = [
    ['ctrl+slash', '\x1f'],
    ['ctrl+2', '\x00'],
    ['ctrl+shift+space', '\x00'],
    ['ctrl+shift+6', '\x1e'],
    ['ctrl+shift+slash', '\x7f'],
    ['alt+Prior', '\x1b[5;3~'],
    ['alt+Next', '\x1b[6;3~'],
    ['ctrl+Insert', '\x1b[2;5~'],
    ['KP_Begin', '\x1b[E'],
    // Editor bindings that open the web view's emoji chooser; a terminal types the character,
    // and the keys after them go on to the terminal.
    ['ctrl+period', '.'],
    ['ctrl+semicolon', ';'],
    ['x', 'x'],
    // What the component already sends right, kept.
    ['ctrl+c', '\x03'],
    ['ctrl+space', '\x00'],
    ['alt+d', '\x1bd'],
    ['ctrl+Prior', '\x1b[5;5~'],
    ['ctrl+6', '\x1e'],
  ];
  const sent = [];
  for (const [keys] of cases) sent.push([keys, await reader.press(keys)]);
  assert.deepEqual(sent, cases);
});

/** Puts `text` on the desktop's clipboard, as another program does. */
async function setClipboard(text) {
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { env: host.display, stdio: ['pipe', 'ignore', 'ignore'] });
  const done = new Promise((resolve, reject) => {
    xclip.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited with ${code}`))));
  });
  xclip.stdin.end(Buffer.from(text, 'utf8'));
  await done; // it stays behind, detached, to serve the clipboard until its display ends
}

test('a 10 MB paste goes to the host in pieces and arrives whole, in order, inside one pair of bracketed-paste markers', async () => {
  const line = (n) => `${String(n).padStart(7, '0')} 塔 paste line ${'x'.repeat(40)}\n`;
  const lines = [];
  for (let n = 0, size = 0; size < 10 * 1024 * 1024; n++) {
    lines.push(line(n));
    size += Buffer.byteLength(lines[n]);
  }
  const text = lines.join('');
  await setClipboard(text);
  const expected = `\x1b[200~${text.replace(/\n/g, '\r')}\x1b[201~`;
  const got = await reader.typed(async () => {
    await host.x('xdotool', ['key', 'ctrl+shift+v']);
    await poll(async () => (await readFile(path.join(scratch, 'typed.bin'))).includes('\x1b[201~'), 'the end marker', 120000);
  });
  const sha = (value) => createHash('sha256').update(value).digest('hex');
  assert.equal(got.split('\x1b[200~').length, 2, 'one start marker');
  assert.equal(got.split('\x1b[201~').length, 2, 'one end marker');
  assert.equal(got.length, expected.length);
  assert.equal(sha(got), sha(expected));
  // The host reads each write on the thread that draws the window and takes every other key.
  let longest = 0;
  for (let report; (report = host.take((r) => r.longest !== undefined)); ) longest = report.longest;
  assert.ok(longest > 0 && longest <= 1024 * 1024, `the longest write held ${longest} characters`);
});

// Last: its shortcut opens a tab, which takes the focus from the reader.
test('on a Russian layout Ctrl and Alt take the letter of the key, and shortcuts work', async () => {
  await setLayout(host, 'ru,us');
  try {
    // Key codes: 54 is C (С), 40 D (В), 27 R (К), 32 O (Щ), 28 T (Е).
    const cases = [
      ['a letter alone stays Cyrillic', ['54'], 'с'],
      ['Ctrl+C', ['ctrl+54'], '\x03'],
      ['Ctrl+D', ['ctrl+40'], '\x04'],
      ['Ctrl+R', ['ctrl+27'], '\x12'],
      ['Ctrl+O', ['ctrl+32'], '\x0f'],
      ['Alt+D', ['alt+40'], '\x1bd'],
      ['Alt+Shift+D', ['alt+shift+40'], '\x1bD'],
    ];
    for (const [what, keys, sent] of cases) assert.equal(await reader.press(...keys), sent, what);
    await host.x('xdotool', ['key', 'ctrl+shift+28']);
    await host.next((r) => r.tabs === 2);
  } finally {
    await setLayout(host, 'us');
  }
});
