// A key's echo in one pane while a large paste goes into another, in the real window. The
// clipboard holds `megabytes` MB of text (put there by xclip, as another program does); the
// page pastes it into the first pane (the Controller's paste, as Ctrl+Shift+V does), whose
// program reads exactly that many bytes and then prints a line; its terminal echoes the paste as
// `cat > f` does, unless --no-echo, which leaves only the paste's own way to the program.
// Meanwhile a key is due every 100 ms in the second pane, which runs `cat` on a raw terminal;
// each key's time counts from the moment it was due (so a page too busy to send it counts too)
// until its echo's "pty:output" reaches the page. The baseline is the same keys with no paste going, in rounds interleaved
// with the paste's. Prints the medians and the worst of both and, last, the ratio of the medians
// (during a paste / none).
//   node bench/window/paste-echo.mjs [megabytes=10] [rounds=3] [--no-echo]
import { spawn } from 'node:child_process';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, probePrelude } from '../../tests/e2e/lib/app-probe.mjs';

const args = process.argv.slice(2);
const noEcho = args.includes('--no-echo');
const [megabytes = 10, rounds = 3] = args.filter((a) => !a.startsWith('--')).map(Number);

const line = (n) => `${String(n).padStart(8, '0')} paste ${'x'.repeat(48)}\n`;
const lines = [];
for (let n = 0, size = 0; size < megabytes * 1024 * 1024; n++) {
  lines.push(line(n));
  size += lines[n].length;
}
const text = lines.join('');

const script = `${probePrelude}
window.addEventListener('load', async () => { try {
  const [target, other] = await probe.ready(2);
  const { backend, store } = window.__tarnwick.app.ctrl;
  store.setFocus(target);
  probe.type(other, 'stty raw -echo; exec cat\\r');
  await probe.sleep(500);
  let arrived = null;
  await window.__tarnwickBridge.listen('pty:output', (e) => { if (e.payload.id === other && arrived) arrived(performance.now()); });
  const keyEvery = 100;
  /** Echo times of keys due every keyEvery ms until \`until()\` holds (or \`count\` keys). */
  async function echoes(until, count = Infinity) {
    const times = [];
    const start = performance.now();
    for (let i = 0; i < count && !until(); i++) {
      const due = start + i * keyEvery;
      const wait = due - performance.now();
      if (wait > 0) await probe.sleep(wait);
      const seen = new Promise((resolve) => { arrived = resolve; });
      backend.write(other, 'k');
      times.push((await seen) - due);
      arrived = null;
    }
    return times;
  }
  const idle = [];
  const pasting = [];
  const durations = [];
  for (let round = 0; round < ${rounds}; round++) {
    idle.push(...(await echoes(() => false, 40)));
    const mark = 'PASTED' + round;
    probe.type(target, '${noEcho ? 'stty -echo; ' : ''}head -c ${Buffer.byteLength(text)} > /dev/null; echo ' + mark + '\\r');
    await probe.sleep(300);
    let done = false;
    const started = performance.now();
    const finished = probe.whenParsed(target, () => probe.term(target).buffer.active.getLine(probe.term(target).buffer.active.baseY + probe.term(target).buffer.active.cursorY - 1)?.translateToString(true) === mark).then(() => { done = true; });
    void window.__tarnwick.app.ctrl.pasteClipboard();
    pasting.push(...(await echoes(() => done)));
    await finished;
    durations.push(performance.now() - started);
  }
  report({ step: 'paste-echo', idle, pasting, durations });
} catch (error) { report({ step: 'paste-echo', error: String(error) }); } });
`;

const figures = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1], count: sorted.length };
};

const host = await startHost({ script, configFile: appConfig({ panes: 2 }) });
let result;
try {
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { env: host.display, stdio: ['pipe', 'ignore', 'ignore'] });
  xclip.stdin.end(text);
  await new Promise((resolve) => xclip.once('exit', resolve));
  result = await host.next((r) => r.step === 'paste-echo', 600000);
  if (result.error) throw new Error(result.error);
} finally {
  await host.stop();
}
const idle = figures(result.idle);
const pasting = figures(result.pasting);
const ms = (value) => `${value.toFixed(0)} ms`;
console.log(`echo with no paste: median ${ms(idle.median)}, worst ${ms(idle.worst)} (${idle.count} keys)`);
console.log(`echo during a ${megabytes} MB paste${noEcho ? ' (not echoed)' : ''}: median ${ms(pasting.median)}, worst ${ms(pasting.worst)} (${pasting.count} keys)`);
console.log(`paste into the other pane: ${result.durations.map(ms).join(', ')}`);
console.log(`paste-echo ratio: ${(pasting.median / Math.max(idle.median, 1)).toFixed(1)}`);
