// Output through the whole program: the real window under Xvfb, one pane running bash, `cat` of
// 64 blocks of mixed text and colour output (about 64 MiB) until the pane's terminal has parsed
// and painted the end of it, against the same terminal in the same web view writing the same
// bytes from memory (with the write-callback flow control xterm.js asks for: it drops data once
// 50 MB are pending). A third figure feeds the same bytes to the page's terminal pool from memory,
// in batches as large as the host's, which tells the pool's share from the host's and the
// bridge's. Each round measures all three; prints every round (with the frames per second the
// page managed), the best and the median, and, last, the ratio of the throughputs: through the
// program / xterm.js from memory, the best of each.
//   node bench/window/display.mjs [blocks=64] [rounds=3]
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, probePrelude } from '../../tests/e2e/lib/app-probe.mjs';
import { outputBlock } from './output-sample.mjs';

const blocks = Number(process.argv[2] ?? 64);
const rounds = Number(process.argv[3] ?? 3);

const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-display-'));
const file = path.join(dir, 'output.txt');
const block = outputBlock('\n');
await writeFile(file, Buffer.concat(Array.from({ length: blocks }, () => block)));

const script = `${probePrelude}
${outputBlock.toString()}
window.addEventListener('load', async () => { try {
  const [id] = await probe.ready(1);
  const term = probe.term(id);
  const block = outputBlock('\\r\\n');
  const MARK = 'tarnwick-bench-end';
  let titled = false;
  term.onTitleChange((title) => { if (title === MARK) titled = true; });
  let frames = 0;
  const countFrames = () => { frames++; requestAnimationFrame(countFrames); };
  requestAnimationFrame(countFrames);
  const painted = () => { frames = 0; return probe.whenParsed(id, () => titled); };
  const fresh = async () => {
    titled = false;
    term.reset();
    await probe.sleep(300);
  };
  for (let round = 1; round <= ${rounds}; round++) {
    await fresh();
    let start = performance.now();
    let end = painted();
    await new Promise((resolve) => {
      let written = 0;
      let pending = 0;
      const more = () => {
        while (written < ${blocks} && pending < 4) {
          written++;
          pending++;
          term.write(block, () => { pending--; more(); });
        }
        if (written === ${blocks} && pending === 0) resolve();
      };
      more();
    });
    term.write('\\x1b]0;' + MARK + '\\x07');
    const memory = (await end) - start;
    const memoryFrames = frames;

    await fresh();
    start = performance.now();
    end = painted();
    {
      const pool = window.__tarnwick.app.ctrl.pool;
      const batch = 557055;
      const all = new Uint8Array(block.length * ${blocks});
      for (let i = 0; i < ${blocks}; i++) all.set(block, i * block.length);
      for (let at = 0; at < all.length; at += batch) pool.write(id, all.subarray(at, at + batch));
      pool.write(id, new TextEncoder().encode('\\x1b]0;' + MARK + '\\x07'));
    }
    const viaPool = (await end) - start;
    const poolFrames = frames;

    await fresh();
    start = performance.now();
    end = painted();
    probe.type(id, "cat ${file}; printf '\\\\033]0;" + MARK + "\\\\007'\\r");
    const displayed = (await end) - start;
    const displayedFrames = frames;
    report({ step: 'round', round, memory, viaPool, displayed, fps: [memoryFrames / memory * 1000, poolFrames / viaPool * 1000, displayedFrames / displayed * 1000], bytes: block.length * ${blocks} });
  }
} catch (error) { report({ step: 'round', error: String(error) }); } });
`;

const host = await startHost({ script, configFile: appConfig({ panes: 1, cwd: dir }) });
const results = [];
try {
  for (let round = 1; round <= rounds; round++) {
    const r = await host.next((x) => x.step === 'round', 600000);
    if (r.error) throw new Error(r.error);
    results.push(r);
    const mb = (ms) => (r.bytes / 1e6 / (ms / 1000)).toFixed(1);
    console.log(`round ${round}: xterm.js from memory ${r.memory.toFixed(0)} ms (${mb(r.memory)} MB/s), pool from memory ${r.viaPool.toFixed(0)} ms (${mb(r.viaPool)} MB/s), through the program ${r.displayed.toFixed(0)} ms (${mb(r.displayed)} MB/s); frames/s ${r.fps.map((f) => f.toFixed(0)).join(', ')}`);
  }
} finally {
  await host.stop();
  await rm(dir, { recursive: true, force: true });
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const bytes = results[0].bytes;
const best = { memory: Math.min(...results.map((r) => r.memory)), displayed: Math.min(...results.map((r) => r.displayed)) };
console.log(`${(bytes / 1048576).toFixed(1)} MiB, ${rounds} rounds`);
console.log(`xterm.js from memory (ceiling): best ${best.memory.toFixed(0)} ms, median ${median(results.map((r) => r.memory)).toFixed(0)} ms`);
console.log(`terminal pool fed from memory: best ${Math.min(...results.map((r) => r.viaPool)).toFixed(0)} ms, median ${median(results.map((r) => r.viaPool)).toFixed(0)} ms`);
console.log(`cat through the program: best ${best.displayed.toFixed(0)} ms, median ${median(results.map((r) => r.displayed)).toFixed(0)} ms`);
console.log(`display ratio: ${(best.memory / best.displayed).toFixed(2)}`);
