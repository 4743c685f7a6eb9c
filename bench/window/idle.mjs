// The idle cost: the CPU that the program's processes (the host and its web-view processes) use
// while nothing happens, one pane with an idle shell and the default cursor (a blinking bar),
// against two bare web views (build/bench/startup/bare_webview): one showing static text, and one
// showing the same text with a bar cursor that a timer blinks twice a second and the focus in a
// hidden text field whose caret does not blink, the least that a web view showing one idle
// terminal with a blinking cursor costs. The three alternate round by round under the same Xvfb.
// Each is measured over `seconds` once it has settled. Prints every round: each process's CPU in
// percent of one core (clock ticks in /proc/<pid>/stat) and how often the web view's frame clock
// woke (the context switches of the host's "VBlankMonitor" thread); then the medians, how far the
// program is above the blinking bare web view, and the program's busiest threads; last, the
// program's median total CPU.
//   node bench/window/idle.mjs [seconds=30] [rounds=3] [without...]
// Each `without` switches one cause off in the program, to measure its share:
//   blink      the cursor does not blink (the setting off)
//   focus      the terminal does not have the keyboard focus
//   heartbeat  the page's heartbeat polls stop
//   caret      text fields' carets do not blink: GTK's blink time set to its longest in the user's
//              GTK settings (the hidden input field that takes the terminal's keys has a caret;
//              GTK's "no blinking" makes the engine redraw it on every frame instead)
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, hostProcesses, probePrelude, processTimes, TICKS_PER_SECOND } from '../../tests/e2e/lib/app-probe.mjs';
import { buildDir } from '../../tests/e2e/lib/paths.mjs';
import { startXvfb } from '../../tests/e2e/lib/xvfb.mjs';

const seconds = Number(process.argv[2] ?? 30);
const rounds = Number(process.argv[3] ?? 3);
const without = new Set(process.argv.slice(4));
const CAUSES = ['blink', 'focus', 'heartbeat', 'caret'];
for (const cause of without) {
  if (!CAUSES.includes(cause)) throw new Error(`unknown cause ${cause} (one of: ${CAUSES.join(', ')})`);
}
/** Settling after the first frame: the splash fades, the first fits and heartbeats run, the collector calms. */
const SETTLE_MS = 5000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** The CPU of `rootPid` and its web-view processes over `seconds`, and the frame clock's wake-ups. */
async function measure(rootPid) {
  const pids = (await hostProcesses(rootPid)).map((p) => p.pid);
  const before = await Promise.all(pids.map(processTimes));
  const started = Date.now();
  await sleep(seconds * 1000);
  const after = await Promise.all(pids.map(processTimes));
  const elapsed = (Date.now() - started) / 1000;
  const percent = (ticks) => (ticks / TICKS_PER_SECOND / elapsed) * 100;
  const processes = [];
  const threads = [];
  let frameClock = 0;
  after.forEach((now, i) => {
    const then = before[i];
    if (!now || !then) return;
    processes.push({ name: now.name, percent: percent(now.ticks - then.ticks) });
    for (const thread of now.threads) {
      const old = then.threads.find((t) => t.tid === thread.tid) ?? { ticks: 0, switches: 0 };
      const wakes = (thread.switches - old.switches) / elapsed;
      if (thread.name === 'VBlankMonitor') frameClock += wakes;
      threads.push({ name: `${now.name}/${thread.name}`, percent: percent(thread.ticks - old.ticks), wakes });
    }
  });
  return { total: processes.reduce((sum, p) => sum + p.percent, 0), processes, threads, frameClock };
}

async function bareRound(xvfb, mode) {
  const child = spawn(path.join(buildDir, 'bench', 'startup', 'bare_webview'), [mode], { env: xvfb.env, stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    await new Promise((resolve, reject) => {
      // The engine writes the page's console to the standard error stream.
      readline.createInterface({ input: child.stderr }).on('line', (line) => {
        if (line.includes('painted ')) resolve();
      });
      child.once('exit', (code) => reject(new Error(`bare_webview exited with ${code}`)));
    });
    await sleep(SETTLE_MS);
    return await measure(child.pid);
  } finally {
    child.kill('SIGKILL');
    await new Promise((resolve) => (child.exitCode === null && child.signalCode === null ? child.once('exit', resolve) : resolve()));
  }
}

const programScript = `${probePrelude}
window.addEventListener('load', async () => { try {
  await probe.ready(1);
  ${without.has('focus') ? 'document.activeElement?.blur();' : ''}
  ${without.has('heartbeat') ? 'window.__tarnwick.app.ctrl.sessions.heartbeat?.();' : ''}
  report({ step: 'ready' });
} catch (error) { report({ step: 'ready', error: String(error) }); } });
`;

async function programRound() {
  const settings = { cursorStyle: 'bar', cursorBlink: !without.has('blink') };
  const configFiles = without.has('caret') ? { 'gtk-3.0/settings.ini': '[Settings]\ngtk-cursor-blink-time=2147483647\n' } : {};
  const host = await startHost({ script: programScript, configFile: appConfig({ panes: 1, settings }), configFiles });
  try {
    const ready = await host.next((r) => r.step === 'ready', 60000);
    if (ready.error) throw new Error(ready.error);
    await sleep(SETTLE_MS);
    return await measure(host.pid);
  } finally {
    await host.stop();
  }
}

const describe = (m) =>
  `${m.total.toFixed(2)} % (${m.processes.map((p) => `${p.name} ${p.percent.toFixed(2)}`).join(', ')}), frame clock ${m.frameClock.toFixed(1)} wake-ups/s`;

const xvfb = await startXvfb();
const results = { bare: [], blinking: [], program: [] };
try {
  for (let round = 1; round <= rounds; round++) {
    const bare = await bareRound(xvfb, 'idle');
    const blinking = await bareRound(xvfb, 'blink');
    const program = await programRound();
    results.bare.push(bare);
    results.blinking.push(blinking);
    results.program.push(program);
    console.log(`round ${round}: bare web view ${describe(bare)}; blinking ${describe(blinking)}; program ${describe(program)}`);
  }
} finally {
  await xvfb.close();
}

const medianTotal = (list) => median(list.map((m) => m.total));
const summary = (list) => {
  const names = [...new Set(list.flatMap((m) => m.processes.map((p) => p.name)))];
  const byProcess = names.map((name) => `${name} ${median(list.map((m) => m.processes.find((p) => p.name === name)?.percent ?? 0)).toFixed(2)}`);
  return `median ${medianTotal(list).toFixed(2)} % of a core (${byProcess.join(', ')}), frame clock ${median(list.map((m) => m.frameClock)).toFixed(1)} wake-ups/s`;
};
const label = without.size > 0 ? ` without ${[...without].join(', ')}` : '';
console.log(`${seconds} s idle, ${rounds} rounds${label}`);
console.log(`bare web view, static text: ${summary(results.bare)}`);
console.log(`bare web view, one blinking cursor: ${summary(results.blinking)}`);
console.log(`program, one idle pane: ${summary(results.program)}`);
console.log(`program over the bare web view with one blinking cursor: ${(medianTotal(results.program) - medianTotal(results.blinking)).toFixed(2)} % of a core`);
const last = results.program[results.program.length - 1];
const busiest = [...last.threads].sort((a, b) => b.percent - a.percent || b.wakes - a.wakes).slice(0, 8);
console.log(`program's busiest threads (last round): ${busiest.map((t) => `${t.name} ${t.percent.toFixed(2)} % ${t.wakes.toFixed(1)}/s`).join('; ')}`);
console.log(`idle cpu-percent: ${medianTotal(results.program).toFixed(2)}`);
