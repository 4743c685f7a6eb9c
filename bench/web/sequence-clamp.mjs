// What the count clamp costs on output full of the sequences it looks at (line and character
// insertion and deletion, erasing, scrolling, repeats, all with ordinary counts): the same burst
// parsed by a terminal with the clamp and by one without, in headless Chromium with the real DOM
// renderer, in interleaved rounds. Prints the medians and, last, the ratio.
//   node bench/web/sequence-clamp.mjs [megabytes=8] [rounds=5]
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { serveBundle } from '../../tests/e2e/lib/bundle.mjs';

const megabytes = Number(process.argv[2] ?? 8);
const rounds = Number(process.argv[3] ?? 5);

const entry = `
import { Terminal } from '@xterm/xterm';
import { clampSequences } from './src/sequence-clamp';

// An editor's or a shell's line editing: about one clamped sequence every 8 bytes.
const line = new TextEncoder().encode(
  'prompt$ edit\\x1b[3P\\x1b[2@ab\\x1b[5Xcd\\x1b[2Lx\\x1b[4b\\x1b[M\\x1b[S\\x1b[T\\x1b[2I\\x1b[Z\\r\\n',
);
const chunk = new Uint8Array(Math.floor(32768 / line.length) * line.length);
for (let at = 0; at < chunk.length; at += line.length) chunk.set(line, at);

window.burst = (total, clamped) =>
  new Promise((resolve) => {
    const mount = document.createElement('div');
    mount.style.cssText = 'width:900px;height:500px';
    document.body.replaceChildren(mount);
    const term = new Terminal({ scrollback: 100000, allowProposedApi: true });
    if (clamped) clampSequences(term);
    term.open(mount);
    const started = performance.now();
    const count = Math.ceil(total / chunk.length);
    for (let i = 1; i < count; i++) term.write(chunk);
    term.write(chunk, () => {
      const ms = performance.now() - started;
      term.dispose();
      resolve(ms);
    });
  });
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serveBundle(entry);
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.burst === 'function');
  const total = megabytes * 1024 * 1024;
  const times = { plain: [], clamped: [] };
  for (let round = 0; round < rounds; round++) {
    times.plain.push(await page.evaluate((t) => window.burst(t, false), total));
    times.clamped.push(await page.evaluate((t) => window.burst(t, true), total));
  }
  console.log(`editing burst: ${megabytes} MiB in 32 KiB chunks, median of ${rounds} interleaved rounds`);
  console.log(`  baseline, no clamp:  ${median(times.plain).toFixed(0)} ms`);
  console.log(`  with the clamp:      ${median(times.clamped).toFixed(0)} ms`);
  console.log(`sequence-clamp ratio: ${(median(times.clamped) / median(times.plain)).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
