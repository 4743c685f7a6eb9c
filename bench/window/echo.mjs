// Keystroke to echo in the real window: the page's `pty_write` of one key (the pane's input path,
// through the bridge) until the "pty:output" event with its echo reaches the page, and until the
// frame after the pane's terminal has parsed it (painted). The pane runs `cat` on a raw terminal,
// as build/bench/keystroke_echo does; that program's raw write-read loop on a pseudo-terminal,
// run here in the same run, is the baseline. Prints medians and 99th percentiles and, last, the
// ratio of the means (event in the page / raw loop). Each key is typed at a random moment (a pause
// of 1 to 50 ms after the previous echo was painted), so keys fall anywhere between two frames, as
// a person's do, rather than just after one. The page's clock counts whole milliseconds,
// so its medians and percentiles are whole milliseconds too; its mean over many keys is finer.
//   node bench/window/echo.mjs [keys=500]
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, probePrelude } from '../../tests/e2e/lib/app-probe.mjs';
import { buildDir } from '../../tests/e2e/lib/paths.mjs';

const keys = Number(process.argv[2] ?? 500);

const script = `${probePrelude}
window.addEventListener('load', async () => { try {
  const [id] = await probe.ready(1);
  const term = probe.term(id);
  const backend = window.__tarnwick.app.ctrl.backend;
  probe.type(id, 'stty raw -echo; echo READ""Y; exec cat\\r');
  await probe.whenParsed(id, () => probe.cursorLine(id) === '' && term.buffer.active.getLine(term.buffer.active.baseY + term.buffer.active.cursorY - 1)?.translateToString(true) === 'READY');
  await probe.sleep(500);
  let arrived = null;
  await window.__tarnwickBridge.listen('pty:output', (e) => { if (e.payload.id === id && arrived) arrived(performance.now()); });
  const event = [];
  const painted = [];
  let seed = 17;
  const pause = () => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return 1 + ((seed >>> 16) % 50);
  };
  let eventTotal = 0;
  for (let i = 0; i < ${keys}; i++) {
    const key = String.fromCharCode(97 + (i % 26));
    const seen = new Promise((resolve) => { arrived = resolve; });
    const shown = probe.whenParsed(id, () => probe.cursorLine(id).endsWith(key));
    const start = performance.now();
    backend.write(id, key);
    const at = await seen;
    event.push(at - start);
    eventTotal += at - start;
    arrived = null;
    painted.push((await shown) - start);
    if (i % 60 === 59) backend.write(id, '\\r\\n');
    await probe.sleep(pause());
  }
  report({ step: 'echo', event, painted, eventMean: eventTotal / ${keys} });
} catch (error) { report({ step: 'echo', error: String(error) }); } });
`;

const figures = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p99: at(0.99) };
};

const run = promisify(execFile);
const raw = JSON.parse((await run(path.join(buildDir, 'bench', 'keystroke_echo', 'keystroke_echo'), ['--raw-only', '--keys', String(keys)])).stdout);
const host = await startHost({ script, configFile: appConfig({ panes: 1 }) });
let result;
try {
  result = await host.next((r) => r.step === 'echo', 120000);
  if (result.error) throw new Error(result.error);
} finally {
  await host.stop();
}
const event = figures(result.event.map((ms) => ms * 1000));
const painted = figures(result.painted.map((ms) => ms * 1000));
console.log(`raw pseudo-terminal write-read loop: mean ${raw.mean.toFixed(0)} us, median ${raw.median.toFixed(0)} us, p99 ${raw.p99.toFixed(0)} us`);
console.log(`page pty_write to its pty:output: mean ${(result.eventMean * 1000).toFixed(0)} us, median ${event.median.toFixed(0)} us, p99 ${event.p99.toFixed(0)} us (${keys} keys)`);
console.log(`page pty_write to the echo painted: median ${painted.median.toFixed(0)} us, p99 ${painted.p99.toFixed(0)} us`);
console.log(`window-echo ratio: ${((result.eventMean * 1000) / raw.mean).toFixed(1)}`);
