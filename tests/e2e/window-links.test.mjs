// Links and mouse selections in the real program under Xvfb, with a real shell printing the text:
// which address a click on a printed link opens (a recording `xdg-open` stands first on PATH), that
// a click which selects opens nothing, and that the desktop's primary selection holds what a copy
// holds. xdotool moves and presses the mouse; xclip reads the selections.
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { childProcesses, poll, processRunning, snapshotsOf, startHost } from './host-app.mjs';

const SENTINEL = 'https://example.com/sentinel';

/**
 * A printed line, a text found only in it and clicked on its second character, and what that click
 * opens.
 */
const LINKS = [
  ['https://en.wikipedia.org/wiki/Bracket_(disambiguation)', 'https://en.', 'https://en.wikipedia.org/wiki/Bracket_(disambiguation)'],
  ['(see https://example.com/path).', 'https://example.com/path', 'https://example.com/path'],
  ['nested https://example.com/f(a(b)c)d. done', 'https://example.com/f', 'https://example.com/f(a(b)c)d'],
  ['unbalanced https://example.com/g(h done', 'https://example.com/g', 'https://example.com/g'],
  ['Read https://example.com/a?x=1&y=2, then stop!', 'https://example.com/a', 'https://example.com/a?x=1&y=2'],
  ['quoted "https://example.com/q" and <https://example.com/angle>', 'https://example.com/angle', 'https://example.com/angle'],
  ['https://例子.测试/路径?q=中文', 'https://例子.测试/路径?', 'https://例子.测试/路径?q=中文'],
  ['见 https://例子.测试/路径，然后', 'https://例子.测试/路径，', 'https://例子.测试/路径'],
  ['Ort: https://münchen.de/straße', 'https://m', 'https://münchen.de/straße'],
  ['no link: ftp://example.com/file', 'ftp://', null],
];

// The page reports, for each text it is asked to find on the screen, where its second character is
// drawn and where its first and last characters are, in window pixels; and the last line on the
// screen that a command printed to say its output is all there ("shown-<n>").
const observer = (needles) => `
const NEEDLES = ${JSON.stringify(needles)};
const locate = (term) => {
  const screen = term.element.querySelector('.xterm-screen').getBoundingClientRect();
  const cellW = screen.width / term.cols;
  const cellH = screen.height / term.rows;
  const buffer = term.buffer.active;
  const found = {};
  let shown = null;
  for (let row = 0; row < term.rows; row++) {
    const line = buffer.getLine(buffer.viewportY + row);
    if (!line) continue;
    const printed = line.translateToString(true);
    if (/^shown-[0-9]+$/.test(printed)) shown = printed;
    let text = '';
    const colOf = [];
    for (let x = 0; x < line.length; x++) {
      const chars = line.getCell(x)?.getChars() ?? '';
      for (let i = 0; i < chars.length; i++) colOf.push(x);
      text += chars;
    }
    for (const needle of NEEDLES) {
      const at = text.indexOf(needle);
      if (at < 0 || found[needle]) continue;
      const y = Math.round(screen.top + (row + 0.5) * cellH);
      const x = (col) => Math.round(screen.left + col * cellW);
      const end = colOf[at + needle.length - 1] + 1;
      // The middle of the second character's cell, the middle of the first's, and just inside the
      // last one's right edge, where a drag that ends takes that character in.
      found[needle] = { click: [x(colOf[at + 1] + 0.5), y], first: [x(colOf[at] + 0.5), y], last: [x(end) - 1, y] };
    }
  }
  return { found, shown };
};
let last = '';
setInterval(() => {
  const handle = window.__tarnwick;
  let snapshot = { ready: false };
  if (handle?.ready() && !handle.traced) {
    // Every address the page asks the host to open, in the order asked.
    handle.traced = true;
    const { backend } = handle.app.ctrl;
    const openUrl = backend.openUrl.bind(backend);
    backend.openUrl = (url) => {
      report({ open: url });
      return openUrl(url);
    };
  }
  if (handle?.ready()) {
    const { store, pool } = handle.app.ctrl;
    const id = store.state.focusedPaneId;
    const term = id && pool.get(id);
    if (term && store.state.paneRuntime.get(id)?.ready) {
      snapshot = { ready: true, id, selection: pool.getSelection(id), ...locate(term) };
    }
  }
  const text = JSON.stringify(snapshot);
  if (text !== last) {
    last = text;
    report(snapshot);
  }
}, 50);
`;

let host;
let scratch;
let work;
let opened;
let windowId;
let view;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-links-'));
  work = path.join(scratch, 'work');
  const bin = path.join(scratch, 'bin');
  opened = path.join(scratch, 'opened.txt');
  await mkdir(work);
  await mkdir(bin);
  await writeFile(opened, '');
  // The desktop's opener, as the host starts it: each address it is given on a line of its own.
  await writeFile(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(path.join(bin, 'xdg-open'), 0o755);
  await writeFile(path.join(work, 'links.txt'), [...LINKS.map(([line]) => line), `sentinel ${SENTINEL} end`, ''].join('\n'));
  await writeFile(path.join(work, 'code.py'), 'def f(x):\n    if x:\n        return 1\n    return 2\n');
  const config = {
    schemaVersion: 1,
    settings: { defaultShell: '/bin/bash', shellArgs: ['--noprofile', '--norc'], defaultCwd: work, locale: 'en' },
    activeWorkspaceId: 'ws-links',
    window: { width: 1000, height: 640, maximized: false },
    workspaces: [
      {
        id: 'ws-links',
        name: 'links',
        root: work,
        activeTabId: 'tab-1',
        tabs: [{ id: 'tab-1', title: null, cwd: null, layout: { type: 'pane', id: 'pane-1', cwd: null }, activePaneId: 'pane-1' }],
      },
    ],
  };
  const needles = [...LINKS.map(([, needle]) => needle), SENTINEL, 'def f(x):', 'return 2'];
  host = await startHost({
    script: observer(needles),
    configFile: JSON.stringify(config),
    env: { PATH: `${bin}:${process.env.PATH}` },
  });
  view = snapshotsOf(host, (r) => r.step === undefined && r.open === undefined);
  windowId = await host.windowId();
  await view.until((s) => s.ready, 'the shell');
  await host.x('xdotool', ['windowfocus', '--sync', windowId]);
});

after(async () => {
  if (host) {
    const shells = (await childProcesses(host.pid)).filter((p) => p.name === 'bash').map((p) => p.pid);
    for (const pid of shells) {
      if (await processRunning(pid)) process.kill(pid, 'SIGKILL');
    }
  }
  await host?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

let shows = 0;

/**
 * Clears the screen, prints a file of the work folder and waits until `needles` are all drawn,
 * after the mark that says this command has run: the screen may still show them from before, and
 * keys of the command line still on their way would clear a selection made meanwhile.
 */
async function show(file, needles) {
  const mark = `shown-${++shows}`;
  await host.typeLine(`clear; cat ${file}; echo ${mark}`);
  return view.until((s) => s.shown === mark && needles.every((n) => s.found[n]), `${file} on the screen`);
}

const mouse = (...args) => host.x('xdotool', ['mousemove', '--window', windowId, ...args]);
const clickAt = ([x, y], repeat = 1) => mouse(String(x), String(y), 'click', '--repeat', String(repeat), '1');
async function dragFrom([x1, y1], [x2, y2]) {
  await mouse(String(x1), String(y1), 'mousedown', '1');
  await mouse(String(Math.round((x1 + x2) / 2)), String(y2));
  await mouse(String(x2), String(y2), 'mouseup', '1');
}

/** The addresses the desktop's opener was given so far: each run of it writes when it gets to it. */
const openedSoFar = async () => (await readFile(opened, 'utf8')).split('\n').filter((line) => line !== '');

/** The addresses the page asked the host to open so far, in the order asked. */
const asked = [];
const askedSoFar = () => {
  for (let report; (report = host.take((r) => r.open !== undefined)); ) asked.push(report.open);
  return asked;
};

/**
 * Clicks the sentinel's link and gives the addresses asked for after the first `count`, up to it:
 * it is asked for after whatever a click before it asked for.
 */
async function openedBeforeSentinel(count, found, what) {
  await clickAt(found[SENTINEL].click);
  return poll(async () => {
    const opens = askedSoFar().slice(count);
    return opens.at(-1) === SENTINEL && opens.slice(0, -1);
  }, what);
}

/** Waits until the desktop's opener has been given every address the page asked for, in any order. */
async function openerGotAllAsked() {
  const sorted = (list) => [...list].sort().join('\n');
  await poll(async () => sorted(await openedSoFar()) === sorted(askedSoFar()), 'every asked address at the opener');
}

test('a click on a printed link opens the whole link, and nothing around it', async () => {
  const shown = await show('links.txt', [...LINKS.map(([, needle]) => needle), SENTINEL]);
  const results = [];
  for (const [line, needle] of LINKS) {
    const before = askedSoFar().length;
    await clickAt(shown.found[needle].click);
    const got = await openedBeforeSentinel(before, shown.found, `the click on ${line}`);
    results.push([line, got.length === 0 ? null : got.join(' + ')]);
  }
  assert.deepEqual(results, LINKS.map(([line, , expected]) => [line, expected]));
  // Started one after another, two runs of the opener may write in either order.
  await openerGotAllAsked();
});

test('selecting a link by a double click, a triple click or a drag opens nothing; a plain click still does', async () => {
  const [line, link] = ['(see https://example.com/path).', 'https://example.com/path'];
  const { found } = await show('links.txt', [link, SENTINEL]);
  const start = askedSoFar().length;

  await clickAt(found[link].click, 2);
  await view.until((s) => s.selection === link, 'the link selected as a word');
  await clickAt(found[link].click, 3);
  await view.until((s) => s.selection === line, 'the line selected');
  await dragFrom(found[link].first, found[link].last);
  await view.until((s) => s.selection === link, 'the link selected by a drag');

  // The sentinel's plain click opens it.
  assert.deepEqual(await openedBeforeSentinel(start, found, 'the sentinel'), []);
  await openerGotAllAsked();
});

test('the primary selection holds the lines a mouse selection copies, line breaks and indents kept', async () => {
  const shown = await show('code.py', ['def f(x):', 'return 2']);
  const code = 'def f(x):\n    if x:\n        return 1\n    return 2';
  await dragFrom(shown.found['def f(x):'].first, shown.found['return 2'].last);
  await view.until((s) => s.selection === code, 'the four lines selected');
  // The selection reaches the desktop a moment after the page has it.
  let primary = '';
  const readPrimary = async () => (primary = await host.x('xclip', ['-o', '-selection', 'primary']).catch(() => ''));
  await poll(async () => (await readPrimary()) === code, 'the primary selection').catch(() => {});
  await host.x('xdotool', ['key', 'ctrl+shift+c']);
  await view.until((s) => s.selection === '', 'the copy');
  const copied = await host.x('xclip', ['-o', '-selection', 'clipboard']);
  assert.equal(copied, code);
  assert.equal(primary, code);
});
