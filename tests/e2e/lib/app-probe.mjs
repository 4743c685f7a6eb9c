// Measuring the real program: a configuration with a chosen number of panes, a page-side prelude
// that reaches the panes' terminals through the page's debug handle, and the resident memory of
// the host with its web-view processes and their CPU time. Shared by the flood test and the window
// benchmarks.
import { execFileSync } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';

/** The pane ids of a bench configuration, in the order the tab shows them. */
export const paneIds = (count) => Array.from({ length: count }, (_, i) => `pane-probe-${i + 1}`);

function layoutOf(ids, depth = 0) {
  if (ids.length === 1) return { type: 'pane', id: ids[0], cwd: null };
  const half = Math.ceil(ids.length / 2);
  return {
    type: 'split',
    direction: depth % 2 === 0 ? 'horizontal' : 'vertical',
    ratio: 0.5,
    children: [layoutOf(ids.slice(0, half), depth + 1), layoutOf(ids.slice(half), depth + 1)],
  };
}

/**
 * The text of a complete configuration: one workspace, one tab of `panes` panes running bash;
 * `settings` replaces single settings.
 */
export function appConfig({ panes = 1, scrollback = 100000, cwd = '/tmp', width = 1180, height = 780, settings = {} } = {}) {
  const ids = paneIds(panes);
  return JSON.stringify({
    schemaVersion: 1,
    settings: {
      fontFamily: 'monospace',
      fontSize: 14,
      lineHeight: 1.25,
      letterSpacing: 0,
      cursorStyle: 'bar',
      cursorBlink: false,
      theme: 'tarn-dark',
      locale: 'en',
      defaultShell: '/bin/bash',
      shellArgs: ['--noprofile', '--norc'],
      defaultCwd: cwd,
      scrollback,
      padding: 8,
      altScreenWheel: true,
      ...settings,
    },
    activeWorkspaceId: 'ws-probe',
    window: { width, height, maximized: false },
    workspaces: [
      {
        id: 'ws-probe',
        name: 'probe',
        root: cwd,
        tabs: [{ id: 'tab-probe', title: null, cwd: null, layout: layoutOf(ids), activePaneId: ids[0] }],
        activeTabId: 'tab-probe',
      },
    ],
  });
}

/**
 * Page-side helpers, put before a test script: `probe.ready(n)` waits for n live panes and gives
 * their ids; `probe.term(id)` is a pane's terminal; `probe.type(id, text)` sends text into the
 * pane as typed input; `probe.whenParsed(id, test)` resolves with the time of the frame after
 * `test()` holds, at once or after a later parsed write (output may have been parsed whole before
 * the caller asks); `probe.cursorLine(id)` is the cursor's row as text.
 */
export const probePrelude = `
const probe = (() => {
  const handle = () => window.__tarnwick;
  const ctrl = () => handle().app.ctrl;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  async function ready(count) {
    for (;;) {
      const h = handle();
      if (h && h.ready()) {
        const { store, pool } = h.app.ctrl;
        const ids = [...document.querySelectorAll('#stage [data-pane-id]')].map((n) => n.getAttribute('data-pane-id'));
        const prompted = (id) => /[#$] $/.test(cursorLine(id));
        if (ids.length === count && ids.every((id) => store.state.paneRuntime.get(id)?.ready && pool.get(id) && prompted(id))) return ids;
      }
      await sleep(20);
    }
  }
  const term = (id) => ctrl().pool.get(id);
  const type = (id, text) => ctrl().pool.replayInput(id, text);
  function cursorLine(id) {
    const buffer = term(id).buffer.active;
    return buffer.getLine(buffer.baseY + buffer.cursorY)?.translateToString(true) ?? '';
  }
  const whenParsed = (id, test) =>
    new Promise((resolve) => {
      const painted = () => requestAnimationFrame(() => resolve(performance.now()));
      if (test()) return painted();
      const subscription = term(id).onWriteParsed(() => {
        if (!test()) return;
        subscription.dispose();
        painted();
      });
    });
  const PROMPT = /bash-[0-9.]+[#$] $/;
  return { ready, term, type, cursorLine, whenParsed, sleep, PROMPT };
})();
`;

async function stat(pid, file = `/proc/${pid}/stat`) {
  const text = await readFile(file, 'utf8').catch(() => null);
  if (text === null) return null;
  const close = text.lastIndexOf(')');
  // After the name: state, parent, ... and, 12th and 13th, the user and system time in clock ticks.
  const fields = text.slice(close + 2).split(' ');
  return { pid, name: text.slice(text.indexOf('(') + 1, close), state: fields[0], ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

/** Every process the system lists now, each as { pid, name, state, ppid, ticks }. */
export async function processList() {
  const ids = (await readdir('/proc')).filter((e) => /^\d+$/.test(e));
  return (await Promise.all(ids.map((e) => stat(Number(e))))).filter(Boolean);
}

/** Resident (Rss) and proportional (Pss) size in MiB of one process, from its smaps rollup. */
async function residentOf(pid) {
  const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0) / 1024;
  return { rss: field('Rss'), pss: field('Pss') };
}

/**
 * The host process and its web-view processes (the engine's helper processes it started, not the
 * shells), each as { pid, name, ticks }. Works for any process that runs a web view.
 */
export async function hostProcesses(hostPid) {
  const all = await processList();
  const children = new Map();
  for (const p of all) children.set(p.ppid, [...(children.get(p.ppid) ?? []), p]);
  const measured = [];
  const visit = (p) => {
    if (p.pid === hostPid || p.name.startsWith('WebKit')) measured.push(p);
    for (const child of children.get(p.pid) ?? []) visit(child);
  };
  const root = all.find((p) => p.pid === hostPid);
  if (root) visit(root);
  return measured;
}

/**
 * The memory of the host process and its web-view processes: totals in MiB and each process.
 */
export async function hostMemory(hostPid) {
  const measured = await hostProcesses(hostPid);
  const processes = await Promise.all(measured.map(async (p) => ({ pid: p.pid, name: p.name, ...(await residentOf(p.pid)) })));
  return {
    rss: processes.reduce((sum, p) => sum + p.rss, 0),
    pss: processes.reduce((sum, p) => sum + p.pss, 0),
    processes,
  };
}

/** The clock ticks in a second, the unit of processTimes. */
export const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

/**
 * The CPU time used so far by one process, in clock ticks (TICKS_PER_SECOND), and by each of its
 * live threads, with each thread's context switches (how often it has woken).
 */
export async function processTimes(pid) {
  const own = await stat(pid);
  if (own === null) return null;
  const threads = [];
  for (const tid of await readdir(`/proc/${pid}/task`).catch(() => [])) {
    const thread = await stat(Number(tid), `/proc/${pid}/task/${tid}/stat`);
    const status = await readFile(`/proc/${pid}/task/${tid}/status`, 'utf8').catch(() => '');
    const count = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)?.[1] ?? 0);
    if (thread) threads.push({ tid: Number(tid), name: thread.name, ticks: thread.ticks, switches: count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches') });
  }
  return { pid, name: own.name, ticks: own.ticks, threads };
}
