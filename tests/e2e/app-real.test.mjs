// The real program under Xvfb with real shells, driven as a person drives it: keys typed into
// the window with xdotool. A small observer script in the page reports what the interface shows
// (through the page's debug handle); the shells' work is checked on disk and in the process list.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { childProcesses, poll, processRunning, snapshotsOf, startHost } from './host-app.mjs';
import { outputDir } from './lib/paths.mjs';

// Reports a snapshot of the interface whenever it changes.
const observer = `
// How a pane's terminal grid sits in its mount: the rows drawn, the pixels left between the last
// row and the bottom of the mount's content box (negative when the row is cut), a row's height.
const fitOf = (mount) => {
  const rows = mount.querySelector('.xterm-rows')?.children;
  if (!rows || rows.length === 0) return null;
  const style = getComputedStyle(mount);
  const bottom = mount.getBoundingClientRect().bottom - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom);
  const last = rows[rows.length - 1].getBoundingClientRect();
  return { rows: rows.length, spare: Math.round((bottom - last.bottom) * 100) / 100, rowHeight: last.height };
};
const snapshot = () => {
  const handle = window.__tarnwick;
  if (!handle || !handle.ready()) return { ready: false };
  const { store } = handle.app.ctrl;
  const panes = [...document.querySelectorAll('#stage [data-pane-id]')].map((node) => {
    const id = node.getAttribute('data-pane-id');
    const runtime = store.state.paneRuntime.get(id);
    return {
      id,
      ready: runtime?.ready === true,
      exited: node.classList.contains('is-exited'),
      overlay: getComputedStyle(node.querySelector('.pane-overlay')).display !== 'none',
      pid: runtime?.pid ?? null,
      fit: fitOf(node.querySelector('.term-mount')),
    };
  });
  return {
    ready: true,
    size: [innerWidth, innerHeight],
    splashHidden: document.getElementById('splash')?.getAttribute('data-hidden') === 'true',
    focused: store.state.focusedPaneId,
    keyboard: document.activeElement?.closest('[data-pane-id]')?.getAttribute('data-pane-id') ?? null,
    panes,
  };
};
let last = '';
setInterval(() => {
  const text = JSON.stringify(snapshot());
  if (text !== last) {
    last = text;
    report(JSON.parse(text));
  }
}, 50);
`;

const WINDOW = { width: 1000, height: 640 };

let host;
let scratch;
let work;
let configFile;
const shellPids = new Set();

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-app-'));
  work = path.join(scratch, 'project');
  await mkdir(work);
  const prepared = {
    schemaVersion: 1,
    settings: { defaultShell: '/bin/bash', shellArgs: ['--noprofile', '--norc'], defaultCwd: work },
    window: { ...WINDOW, maximized: false },
  };
  host = await startHost({ script: observer, configFile: JSON.stringify(prepared) });
  view = snapshotsOf(host);
  configFile = path.join(host.configDir, 'tarnwick.json');
});

after(async () => {
  // Whatever happened, no shell or job outlives the test: the program's shells run in sessions of
  // their own, so they are ended one by one before the program itself.
  if (host) for (const pid of [...shellPids, ...(await shellsOf(host.pid))]) if (await processRunning(pid)) kill(pid);
  await host?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

function kill(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

/** The shell processes the program started: its bash children. */
async function shellsOf(pid) {
  const found = (await childProcesses(pid)).filter((p) => p.name === 'bash').map((p) => p.pid);
  for (const p of found) shellPids.add(p);
  return found.sort((a, b) => a - b);
}

let view;
/** Waits for a snapshot that satisfies `predicate`, taking the reports in the order they came. */
const until = (predicate, what) => view.until(predicate, what);

const exists = (file) => stat(file).then(() => true, () => false);
const readConfig = async () => JSON.parse(await readFile(configFile, 'utf8'));
const allReady = (count) => (s) => s.ready && s.panes.length === count && s.panes.every((p) => p.ready && !p.exited);

test('the window opens at the stored size and a shell starts in the first workspace', async () => {
  const id = await host.windowId();
  assert.match(await host.x('xdotool', ['getwindowgeometry', id]), new RegExp(`Geometry: ${WINDOW.width}x${WINDOW.height}`));
  const shown = await until((s) => allReady(1)(s) && s.splashHidden && s.keyboard === s.focused, 'one live pane with the keyboard');
  assert.equal(shown.panes[0].id, shown.focused);
  assert.equal((await shellsOf(host.pid)).length, 1);
  assert.deepEqual(await poll(() => shellsOf(host.pid).then((p) => p.includes(shown.panes[0].pid) && [shown.panes[0].pid]), 'the pane\'s shell'), [shown.panes[0].pid]);

  await host.x('xdotool', ['windowfocus', '--sync', id]);
  await host.x('xdotool', ['mousemove', '--window', id, '600', '300', 'click', '1']);
});

test('a command typed into the window runs in the pane\'s shell', async () => {
  await host.typeLine('echo typed > typed-by-hand.txt');
  const file = path.join(work, 'typed-by-hand.txt');
  await poll(() => exists(file), file);
  assert.equal(await readFile(file, 'utf8'), 'typed\n');
});

test('Ctrl+Shift+D starts a second shell beside the first, and the saved file shows the split', async () => {
  const before = await until(allReady(1), 'one pane');
  await host.x('xdotool', ['key', 'ctrl+shift+d']);
  const split = await until((s) => allReady(2)(s) && s.keyboard === s.focused, 'two live panes');
  assert.equal(split.panes[0].id, before.panes[0].id);
  assert.equal(split.focused, split.panes[1].id);
  await poll(() => shellsOf(host.pid).then((p) => p.length === 2), 'two shells');

  const stored = await poll(async () => {
    const config = await readConfig().catch(() => null);
    const layout = config?.workspaces?.[0]?.tabs?.[0]?.layout;
    return layout?.type === 'split' ? config : null;
  }, 'the split in the configuration file');
  const { layout } = stored.workspaces[0].tabs[0];
  assert.equal(layout.direction, 'horizontal');
  assert.deepEqual(layout.children.map((c) => c.id), split.panes.map((p) => p.id));
  assert.equal(stored.workspaces[0].root, work);

  await host.typeLine('echo second > from-the-new-pane.txt');
  await poll(() => exists(path.join(work, 'from-the-new-pane.txt')), 'the second shell\'s file');

  await mkdir(outputDir, { recursive: true });
  await host.typeLine('ls');
  await new Promise((resolve) => setTimeout(resolve, 300));
  await host.x('import', ['-window', await host.windowId(), path.join(outputDir, 'app-window.png')]);
});

test('at 794 x 670 the last row of every pane shows whole inside the pane', async () => {
  const id = await host.windowId();
  await host.x('xdotool', ['windowsize', '--sync', id, '794', '670']);
  // Cut rows leave a negative spare; at most one row's height (and a pixel) may be left over.
  const fitted = await until(
    (s) => s.size[0] === 794 && s.size[1] === 670 && s.panes.every((p) => p.fit && p.fit.spare >= 0 && p.fit.spare < p.fit.rowHeight + 1),
    'every pane\'s rows inside its mount',
  );
  assert.equal(fitted.panes.length, 2);
});

test('an exited shell shows the restart overlay and Ctrl+Shift+P brings a new shell', async () => {
  const before = await until(allReady(2), 'two panes');
  const target = before.focused;
  const oldPid = before.panes.find((p) => p.id === target).pid;
  await host.typeLine('exit');
  const ended = await until((s) => s.panes.some((p) => p.id === target && p.exited && p.overlay), 'the exited overlay');
  assert.equal(ended.panes.find((p) => p.id !== target).exited, false);
  await poll(async () => !(await processRunning(oldPid)) || null, 'the old shell gone');

  await host.x('xdotool', ['key', 'ctrl+shift+p']);
  const restarted = await until((s) => allReady(2)(s) && s.panes.every((p) => !p.overlay), 'the restarted pane');
  const newPid = restarted.panes.find((p) => p.id === target).pid;
  assert.notEqual(newPid, oldPid);
  await poll(() => shellsOf(host.pid).then((p) => p.includes(newPid) && p.length === 2), 'the new shell');
  await host.typeLine('echo again > after-restart.txt');
  await poll(() => exists(path.join(work, 'after-restart.txt')), 'the restarted shell\'s file');
});

test('closing the window ends the program and leaves no shell or job behind', async () => {
  const shells = await shellsOf(host.pid);
  assert.equal(shells.length, 2);
  // Jobs that outlive their shell unless the whole terminal is ended: one in a process group of
  // its own, one that ignores the hang-up.
  await host.typeLine("sleep 1005 & echo $! > job-1; (trap '' HUP; echo $BASHPID > job-2; exec sleep 1006) &");
  const jobs = [];
  for (const name of ['job-1', 'job-2']) {
    const file = path.join(work, name);
    const written = () => readFile(file, 'utf8').then((text) => text.endsWith('\n') && Number(text), () => 0);
    jobs.push(await poll(written, file));
  }
  for (const pid of jobs) shellPids.add(pid);
  await host.close();
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  for (const pid of shells) assert.equal(await processRunning(pid), false, `shell ${pid} still runs`);
  for (const pid of jobs) assert.equal(await processRunning(pid), false, `job ${pid} still runs`);
});
