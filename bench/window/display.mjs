// Output through the whole program: the real window under Xvfb, one pane running bash, `cat` of
// 64 blocks of mixed text and colour output (about 64 MiB) until the pane's terminal has parsed
// and painted the end of it. Two baselines in the same web view, each round measuring all three:
// - xterm.js from memory: the same terminal writing the same bytes itself (with the
//   write-callback flow control xterm.js asks for: it drops data once 50 MB are pending). Its
//   ratio compares the program with a terminal that has no per-frame budget.
// - the design's ceiling: the page's own terminal pool fed the same bytes from memory, cut into
//   the very sizes of the "pty:output" events that the program delivered just before in the same
//   round, as fast as the pool acknowledges them within the host's output window. The pool's
//   per-frame budget and its acknowledgements then set the pace, and nothing of the host's reading,
//   the bridge or the events costs anything: what the program could reach if delivery were free.
// Prints every round (with the frames per second the page managed, the KiB it parsed per frame,
// and the web content process's CPU time per MiB), what the events and deliveries looked like,
// what Base64 decoding costs in the page, and, last, the medians over the rounds of the two
// ratios of throughputs: through the program / xterm.js from memory ("display ratio"), and
// through the program / the design's ceiling ("display-design ratio").
//   node bench/window/display.mjs [blocks=64] [rounds=3]
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, hostProcesses, probePrelude, processTimes, TICKS_PER_SECOND } from '../../tests/e2e/lib/app-probe.mjs';
import { outputBlock } from './output-sample.mjs';

const blocks = Number(process.argv[2] ?? 64);
const rounds = Number(process.argv[3] ?? 3);
const PHASES = ['memory', 'program', 'design'];
/** The bytes a session may have read and not yet had acknowledged by the page (the host's output window). */
const OUTPUT_WINDOW = 768 * 1024;

const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-display-'));
const file = path.join(dir, 'output.txt');
const block = outputBlock('\n');
await writeFile(file, Buffer.concat(Array.from({ length: blocks }, () => block)));

const script = `${probePrelude}
${outputBlock.toString()}
window.addEventListener('load', async () => { try {
  const [id] = await probe.ready(1);
  const term = probe.term(id);
  const pool = window.__tarnwick.app.ctrl.pool;
  const backend = window.__tarnwick.app.ctrl.backend;
  const block = outputBlock('\\r\\n');
  const all = new Uint8Array(block.length * ${blocks});
  for (let i = 0; i < ${blocks}; i++) all.set(block, i * block.length);
  const MARK = 'tarnwick-bench-end';
  let titled = false;
  term.onTitleChange((title) => { if (title === MARK) titled = true; });
  let frames = 0;
  const countFrames = () => { frames++; requestAnimationFrame(countFrames); };
  requestAnimationFrame(countFrames);

  // The program's events for this pane while recording: their sizes, and how many deliveries
  // (one host script evaluation each) carried them. A delivery's events reach the listeners in
  // one task, so a microtask marks its end.
  let recording = null;
  let inDelivery = false;
  await window.__tarnwickBridge.listen('pty:output', ({ payload }) => {
    if (!recording || payload.id !== id) return;
    const text = payload.data;
    recording.sizes.push(text.length / 4 * 3 - (text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0));
    recording.base64 += text.length;
    if (!inDelivery) {
      inDelivery = true;
      recording.deliveries++;
      queueMicrotask(() => { inDelivery = false; });
    }
  });

  // Each phase: a fresh screen, a mark for the CPU sampling outside, the run until painted.
  const phase = async (name, round, run) => {
    titled = false;
    term.reset();
    report({ step: 'mark', phase: name, round, at: 'start' });
    await probe.sleep(300);
    const end = probe.whenParsed(id, () => titled);
    frames = 0;
    const start = performance.now();
    await run();
    const ms = (await end) - start;
    report({ step: 'mark', phase: name, round, at: 'end' });
    return { ms, fps: frames / ms * 1000 };
  };
  const title = new TextEncoder().encode('\\x1b]0;' + MARK + '\\x07');
  let sizes = null;
  for (let round = 1; round <= ${rounds}; round++) {
    const memory = await phase('memory', round, () => new Promise((resolve) => {
      let written = 0;
      let pending = 0;
      const more = () => {
        while (written < ${blocks} && pending < 4) {
          written++;
          pending++;
          term.write(block, () => { pending--; more(); });
        }
        if (written === ${blocks} && pending === 0) {
          term.write(title);
          resolve();
        }
      };
      more();
    }));
    recording = { sizes: [], deliveries: 0, base64: 0 };
    const program = await phase('program', round, async () => {
      probe.type(id, "cat ${file}; printf '\\\\033]0;" + MARK + "\\\\007'\\r");
    });
    const recorded = recording;
    recording = null;
    sizes = recorded.sizes;
    const design = await phase('design', round, () => new Promise((resolve) => {
      // As the host does: no more than its output window unacknowledged by the pool.
      const acknowledge = backend.acknowledgeOutput;
      let at = 0;
      let next = 0;
      let outstanding = 0;
      const feed = () => {
        while (outstanding < ${OUTPUT_WINDOW} && at < all.length) {
          const size = next < sizes.length ? sizes[next++] : all.length - at;
          const chunk = all.subarray(at, Math.min(all.length, at + size));
          at += chunk.length;
          outstanding += chunk.length;
          pool.write(id, chunk);
        }
        if (at < all.length) return;
        backend.acknowledgeOutput = acknowledge;
        pool.write(id, title);
        resolve();
      };
      backend.acknowledgeOutput = (pane, bytes) => {
        if (pane === id) outstanding -= bytes;
        const sent = acknowledge.call(backend, pane, bytes);
        if (pane === id) feed();
        return sent;
      };
      feed();
    }));
    report({ step: 'round', round, memory, design, program, bytes: all.length, events: recorded });
  }

  // Base64 decoding as the page does it now, and with the engine's own decoder where it has one,
  // on payloads of the recorded sizes (about 8 MiB of them).
  const payloads = [];
  let decodedBytes = 0;
  for (let i = 0, at = 0; i < sizes.length && decodedBytes < (8 << 20) && at + sizes[i] <= all.length; i++) {
    const chunk = all.subarray(at, at + sizes[i]);
    at += sizes[i];
    let binary = '';
    for (let j = 0; j < chunk.length; j += 8192) binary += String.fromCharCode(...chunk.subarray(j, j + 8192));
    payloads.push(btoa(binary));
    decodedBytes += chunk.length;
  }
  const timeDecode = (decode) => {
    const start = performance.now();
    let sum = 0;
    for (const text of payloads) sum += decode(text).length;
    return { ms: performance.now() - start, ok: sum === decodedBytes };
  };
  const present = timeDecode((text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  });
  const native = typeof Uint8Array.fromBase64 === 'function' ? timeDecode((text) => Uint8Array.fromBase64(text)) : null;
  report({ step: 'decode', bytes: decodedBytes, present, native });
} catch (error) { report({ step: 'round', error: String(error) }); } });
`;

/** Clock ticks used so far by each of the program's processes, by name. */
async function ticksByProcess(hostPid) {
  const times = await Promise.all((await hostProcesses(hostPid)).map((p) => processTimes(p.pid)));
  return Object.fromEntries(times.filter(Boolean).map((t) => [t.name, t.ticks]));
}

const host = await startHost({ script, configFile: appConfig({ panes: 1, cwd: dir }) });
const results = [];
let decode;
try {
  for (let round = 1; round <= rounds; round++) {
    const cpu = {};
    for (let i = 0; i < PHASES.length; i++) {
      const start = await host.next((r) => r.step === 'mark' || r.error, 600000);
      if (start.error) throw new Error(start.error);
      const before = await ticksByProcess(host.pid);
      await host.next((r) => r.step === 'mark' && r.phase === start.phase && r.at === 'end', 600000);
      const after = await ticksByProcess(host.pid);
      cpu[start.phase] = Object.fromEntries(Object.keys(after).map((name) => [name, ((after[name] - (before[name] ?? 0)) / TICKS_PER_SECOND) * 1000]));
    }
    const r = await host.next((x) => x.step === 'round', 600000);
    if (r.error) throw new Error(r.error);
    const mib = r.bytes / 1048576;
    const web = (p) => (cpu[p].WebKitWebProces ?? 0) / mib;
    results.push({ ...r, ratio: r.memory.ms / r.program.ms, designRatio: r.design.ms / r.program.ms, webPerMiB: Object.fromEntries(PHASES.map((p) => [p, web(p)])), hostPerMiB: (cpu.program.tarnwick ?? 0) / mib });
    const mb = (ms) => (r.bytes / 1e6 / (ms / 1000)).toFixed(1);
    // A full frame parses the terminal's whole per-frame budget; less means the page ran short of output.
    const perFrame = (x) => r.bytes / 1024 / ((x.fps * x.ms) / 1000);
    console.log(`round ${round}: xterm.js from memory ${r.memory.ms.toFixed(0)} ms (${mb(r.memory.ms)} MB/s), design ceiling ${r.design.ms.toFixed(0)} ms (${mb(r.design.ms)} MB/s), through the program ${r.program.ms.toFixed(0)} ms (${mb(r.program.ms)} MB/s); frames/s ${[r.memory, r.design, r.program].map((x) => x.fps.toFixed(0)).join(', ')}; KiB per frame ${[r.memory, r.design, r.program].map((x) => perFrame(x).toFixed(0)).join(', ')}; web content CPU per MiB ${PHASES.map((p) => `${p} ${web(p).toFixed(0)} ms`).join(', ')}; host CPU per MiB through the program ${(cpu.program.tarnwick / mib).toFixed(0)} ms`);
  }
  decode = await host.next((r) => r.step === 'decode', 120000);
} finally {
  await host.stop();
  await rm(dir, { recursive: true, force: true });
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const line = (label, pick) => `${label}: best ${Math.min(...results.map(pick)).toFixed(0)} ms, median ${median(results.map(pick)).toFixed(0)} ms`;
const mib = results[0].bytes / 1048576;
console.log(`${mib.toFixed(1)} MiB, ${rounds} rounds`);
console.log(line('xterm.js from memory', (r) => r.memory.ms));
console.log(line('design ceiling, the terminal pool fed from memory in the events\' sizes', (r) => r.design.ms));
console.log(line('cat through the program', (r) => r.program.ms));
console.log(`web content CPU per MiB displayed, median: ${PHASES.map((p) => `${p} ${median(results.map((r) => r.webPerMiB[p])).toFixed(0)} ms`).join(', ')}; host ${median(results.map((r) => r.hostPerMiB)).toFixed(0)} ms`);
const events = results[results.length - 1].events;
const sorted = [...events.sizes].sort((a, b) => a - b);
const total = events.sizes.reduce((sum, n) => sum + n, 0);
console.log(`events through the program (last round): ${events.sizes.length} "pty:output" events of ${(total / events.sizes.length / 1024).toFixed(1)} KiB on average (median ${(sorted[Math.floor(sorted.length / 2)] / 1024).toFixed(1)} KiB, largest ${(sorted[sorted.length - 1] / 1024).toFixed(1)} KiB) in ${events.deliveries} deliveries (${(events.sizes.length / events.deliveries).toFixed(2)} events and ${(events.base64 / events.deliveries / 1024).toFixed(1)} KiB of Base64 each; ${(events.deliveries / (total / 1048576)).toFixed(0)} per MiB)`);
const perMiB = (ms) => (ms / (decode.bytes / 1048576)).toFixed(1);
console.log(`Base64 decoding in the page: the present decoder ${perMiB(decode.present.ms)} ms per MiB${decode.native ? `, the engine's Uint8Array.fromBase64 ${perMiB(decode.native.ms)} ms per MiB` : ', the engine has no Uint8Array.fromBase64'}${decode.present.ok && (!decode.native || decode.native.ok) ? '' : ' (a decoder gave the wrong length)'}`);
console.log(`display ratio: ${median(results.map((r) => r.ratio)).toFixed(2)}`);
console.log(`display-design ratio: ${median(results.map((r) => r.designRatio)).toFixed(2)}`);
