// The real program under Xvfb with real shells: keys, pastes and mouse selections as the desktop
// delivers them to the web view (xdotool for the keyboard and mouse, xclip for the clipboard).
// The page reports what it shows and every text it sends to a session.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { childProcesses, poll, processRunning, snapshotsOf, startHost } from './host-app.mjs';

const observer = `
const firstRow = (node) => {
  const row = node.querySelector('.xterm-rows')?.firstElementChild;
  if (!row) return { text: '', box: [0, 0, 0, 0] };
  const box = row.getBoundingClientRect();
  return { text: row.textContent.replace(/\u00a0/g, ' '), box: [box.left, box.top, box.width, box.height].map(Math.round) };
};
// Per terminal: the last mark a command line printed (a private OSC the terminal otherwise
// ignores), whether the shell turned bracketed paste on after it, which it does when it reads
// the next line, and how many times it has turned it on.
const marks = new WeakMap();
const markOf = (term) => {
  if (!term) return { mark: null, readingAfter: false, reads: 0 };
  if (!marks.has(term)) {
    const state = { mark: null, readingAfter: false, reads: 0 };
    marks.set(term, state);
    term.parser.registerOscHandler(7777, (data) => {
      state.mark = data;
      state.readingAfter = false;
      return true;
    });
    term.parser.registerCsiHandler({ prefix: '?', final: 'h' }, (params) => {
      if (params.includes(2004)) {
        state.readingAfter = true;
        state.reads++;
      }
      return false;
    });
  }
  return marks.get(term);
};
// Per terminal: its width in columns when it last drew its rows.
const drawn = new WeakMap();
const drawnColsOf = (term) => {
  if (!term) return null;
  if (!drawn.has(term)) {
    drawn.set(term, null);
    term.onRender(() => drawn.set(term, term.cols));
  }
  return drawn.get(term);
};
const snapshot = () => {
  const handle = window.__tarnwick;
  if (!handle || !handle.ready()) return { ready: false };
  const { store, pool } = handle.app.ctrl;
  const panes = [...document.querySelectorAll('#stage [data-pane-id]')].map((node) => {
    const id = node.getAttribute('data-pane-id');
    const box = node.querySelector('.term-mount').getBoundingClientRect();
    return {
      id,
      ready: store.state.paneRuntime.get(id)?.ready === true,
      box: [box.left, box.top, box.width, box.height].map(Math.round),
      selection: pool.getSelection(id),
      // On while the shell reads a line: it takes pastes as text then.
      bracketed: pool.get(id)?.modes.bracketedPasteMode === true,
      ...markOf(pool.get(id)),
      highlighted: node.querySelector('.xterm-selection')?.childElementCount ?? 0,
      cols: pool.get(id)?.cols ?? null,
      drawnCols: drawnColsOf(pool.get(id)),
      firstRow: firstRow(node),
    };
  });
  return { ready: true, tab: store.tab?.id ?? null, tabPanes: store.paneIdsInActiveTab, focused: store.state.focusedPaneId, panes };
};
let last = '';
setInterval(() => {
  const handle = window.__tarnwick;
  if (handle?.ready() && !handle.traced) {
    // Every text the page sends to a session, in the order sent.
    handle.traced = true;
    const { backend } = handle.app.ctrl;
    const write = backend.write.bind(backend);
    backend.write = (id, data) => {
      report({ write: id, data });
      return write(id, data);
    };
  }
  const text = JSON.stringify(snapshot());
  if (text !== last) {
    last = text;
    report(JSON.parse(text));
  }
}, 50);
`;

const isSnapshot = (report) => report.write === undefined;
const pane = (id) => ({ type: 'pane', id, cwd: null });
const tabOf = (id, layout, activePaneId) => ({ id, title: null, cwd: null, layout, activePaneId });

let host;
let scratch;
let work;
let windowId;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-input-'));
  work = path.join(scratch, 'work');
  await mkdir(work);
  const config = {
    schemaVersion: 1,
    settings: { defaultShell: '/bin/bash', shellArgs: ['--noprofile', '--norc'], defaultCwd: work, locale: 'en' },
    activeWorkspaceId: 'ws-input',
    window: { width: 1000, height: 640, maximized: false },
    workspaces: [
      {
        id: 'ws-input',
        name: 'input',
        root: work,
        activeTabId: 'tab-1',
        tabs: [
          tabOf('tab-1', pane('pane-1'), 'pane-1'),
          tabOf('tab-2', { type: 'split', direction: 'horizontal', ratio: 0.5, children: [pane('pane-2a'), pane('pane-2b')] }, 'pane-2a'),
          tabOf('tab-3', pane('pane-3'), 'pane-3'),
        ],
      },
    ],
  };
  host = await startHost({ script: observer, configFile: JSON.stringify(config) });
  view = snapshotsOf(host, isSnapshot);
  windowId = await host.windowId();
  await until((s) => s.tab === 'tab-1' && s.panes.length === 1 && s.panes[0].ready, 'the first tab\'s shell');
  await host.x('xdotool', ['windowfocus', '--sync', windowId]);
});

after(async () => {
  if (host) {
    const shells = (await childProcesses(host.pid)).filter((p) => p.name === 'bash').map((p) => p.pid);
    for (const pid of shells) if (await processRunning(pid)) kill(pid);
  }
  await host?.stop(); // the clipboard's xclip ends with its display
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

function kill(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

let view;
/** Waits for a snapshot of the interface that satisfies `predicate`. */
const until = (predicate, what) => view.until(predicate, what);

/** The reports that `accepts` takes, as many as have come. */
async function drain(accepts) {
  const taken = [];
  for (;;) {
    const report = await host.next(accepts, 1).catch(() => null);
    if (report === null) return taken;
    taken.push(report);
  }
}

/** The texts sent to sessions since the last call, as [pane id, text]. */
const takeWrites = async () => (await drain((r) => r.write !== undefined)).map((r) => [r.write, r.data]);

const exists = (file) => stat(file).then(() => true, () => false);
const paneOf = (s, id) => s.panes.find((p) => p.id === id);

/** Clicks `button` at a point of a box of the window, `repeat` times; the box's centre by default. */
async function clickAt([left, top, width, height], button, { dx = width / 2, repeat = 1 } = {}) {
  const [x, y] = [Math.round(left + dx), Math.round(top + height / 2)];
  await host.x('xdotool', ['mousemove', '--window', windowId, String(x), String(y), 'click', '--repeat', String(repeat), String(button)]);
}
const clickIn = (id, button) => clickAt(paneOf(view.latest, id).box, button);

/** Clicks into a pane and waits until it is the focused one. */
async function focusPane(id) {
  await clickIn(id, 1);
  await until((s) => s.focused === id, `${id} focused`);
}

/** Puts `text` on the desktop's clipboard, as another program does. */
async function setClipboard(text) {
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { env: host.display, stdio: ['pipe', 'ignore', 'ignore'] });
  const done = new Promise((resolve, reject) => {
    xclip.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited with ${code}`))));
  });
  xclip.stdin.end(Buffer.from(text, 'utf8'));
  await done; // it stays behind, detached, to serve the clipboard until its display ends
}

/**
 * Runs a command line in the focused pane and waits until the shell has run it, and so read
 * whatever came before, and reads its next line: it turns bracketed paste back on for that, so a
 * paste from then on is taken as text.
 */
let lines = 0;
async function runLine(command) {
  const id = view.latest.focused;
  const mark = `line-${++lines}`;
  await host.typeLine(`${command}${command ? '; ' : ''}printf '\\e]7777;%s\\a' ${mark}`);
  await until((s) => paneOf(s, id).mark === mark && paneOf(s, id).readingAfter && paneOf(s, id).bracketed, mark);
}

/** Shows a tab by Ctrl+Tab and waits until its panes are drawn with their shells ready. */
async function showTab(id) {
  for (let n = 0; view.latest.tab !== id && n < 3; n++) {
    const from = view.latest.tab;
    await host.x('xdotool', ['key', 'ctrl+Tab']);
    await until((s) => s.tab !== from, `the tab after ${from}`);
  }
  const drawn = (s) => s.panes.map((p) => p.id).join() === s.tabPanes.join() && s.panes.every((p) => p.ready);
  return until((s) => s.tab === id && drawn(s), `the shells of ${id}`);
}

/**
 * Drops whatever the shell's line holds (a failed step may have left half a paste there). The
 * shell drops keys that come before it has taken the interrupt, so the next line waits until it
 * reads a new one.
 */
async function freshLine() {
  view.latest = (await drain(isSnapshot)).at(-1) ?? view.latest;
  const id = view.latest.focused;
  const { reads } = paneOf(view.latest, id);
  await host.x('xdotool', ['key', 'ctrl+c']);
  await until((s) => paneOf(s, id).reads > reads, 'the shell reading a line after the interrupt');
  await runLine('');
}

test('a paste holds one end marker, its own, by Ctrl+Shift+V, by Shift+Insert and by a middle click', async () => {
  await focusPane('pane-1');
  // Unfiltered, what follows the first end marker is typed: the line runs and makes the file.
  await setClipboard('true\x1b[201~; touch made-by-paste\r\x1b\x1b[201~ \x1b[20\x1b[201~1~ \x9b201~ \t→ end\x1b');
  const routes = [
    ['Ctrl+Shift+V', () => host.x('xdotool', ['key', 'ctrl+shift+v'])],
    ['Shift+Insert', () => host.x('xdotool', ['key', 'shift+Insert'])],
    ['a middle click', () => clickIn('pane-1', 2)],
  ];
  for (const [route, paste] of routes) {
    await until((s) => paneOf(s, 'pane-1').bracketed, 'the shell reading a line');
    await takeWrites();
    await paste();
    const sent = await poll(async () => {
      const writes = await takeWrites();
      return writes.length > 0 && writes;
    }, `the paste by ${route}`);
    assert.deepEqual(sent[0], ['pane-1', '\x1b[200~true; touch made-by-paste\r [201~  \t→ end\x1b[201~'], route);
    await freshLine();
    assert.equal(await exists(path.join(work, 'made-by-paste')), false, route);
  }
});

test('one middle click in a pane pastes the clipboard once', async () => {
  await showTab('tab-2');
  await focusPane('pane-2a');
  await freshLine();
  await setClipboard('echo x >> f\n');
  await until((s) => paneOf(s, 'pane-2a').bracketed, 'the shell reading a line');
  await clickIn('pane-2a', 2);
  await host.x('xdotool', ['key', 'Return']);
  // A second paste, however late, would run with this line at the latest.
  await runLine('echo end >> f');
  assert.equal(await readFile(path.join(work, 'f'), 'utf8'), 'x\nend\n');
});

test('a copied selection leaves no highlight behind once the shell cleared and the pane widened', async () => {
  await showTab('tab-2');
  await focusPane('pane-2a');
  await freshLine();
  await runLine('clear; echo chosen-words');
  const drawn = await until((s) => paneOf(s, 'pane-2a').firstRow.text.startsWith('chosen-words'), 'the word on the first row');
  const narrow = paneOf(drawn, 'pane-2a');
  await clickAt(narrow.firstRow.box, 1, { dx: 20, repeat: 2 }); // a double click selects the word
  const selected = await until((s) => paneOf(s, 'pane-2a').selection === 'chosen-words', 'the selected word');
  assert.ok(paneOf(selected, 'pane-2a').highlighted > 0);
  await host.x('xdotool', ['key', 'ctrl+shift+c']);
  await until((s) => paneOf(s, 'pane-2a').selection === '' && paneOf(s, 'pane-2a').highlighted === 0, 'the copy');
  await runLine('clear');

  await focusPane('pane-2b');
  await host.x('xdotool', ['key', 'ctrl+shift+w']);
  // Laid out anew at its new width and drawn at it: a stale selection would be drawn again by then.
  const widened = await until((s) => {
    const p = paneOf(s, 'pane-2a');
    return s.panes.length === 1 && p.box[2] > narrow.box[2] * 1.5 && p.cols > narrow.cols * 1.5 && p.drawnCols === p.cols;
  }, 'the pane widened and drawn at its new width');
  const shown = paneOf(widened, 'pane-2a');
  assert.equal(shown.selection, '');
  assert.equal(shown.highlighted, 0);
});

test('Ctrl+Shift+Tab selects the previous tab and sends nothing to the shell', async () => {
  await showTab('tab-3');
  await focusPane('pane-3');
  await takeWrites();
  await host.x('xdotool', ['key', 'ctrl+shift+Tab']);
  await until((s) => s.tab === 'tab-2', 'the middle tab');
  assert.deepEqual((await takeWrites()).filter(([id]) => id === 'pane-3'), []);
});
