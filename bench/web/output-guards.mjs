// What the output guards (the count clamp, the bound on combining marks, hyperlinks as text) and
// the timing of each parse cost on ordinary output: the same burst parsed by a plain terminal and
// by one with what the page's terminals add, in headless Chromium with the real DOM renderer, in
// interleaved rounds. Three bursts: an editor's or a shell's line editing (about one clamped
// sequence every 8 bytes), plain ASCII log lines (every code point takes the guard's fast path),
// and text in scripts with combining marks (Vietnamese, Hebrew, Devanagari) and Chinese (every
// code point takes its slow path). Prints each burst's medians and ratio and, last, the largest.
//   node bench/web/output-guards.mjs [megabytes=8] [rounds=5]
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { serveBundle } from '../../tests/e2e/lib/bundle.mjs';

const megabytes = Number(process.argv[2] ?? 8);
const rounds = Number(process.argv[3] ?? 5);
const BURSTS = {
  editing: 'prompt$ edit\\x1b[3P\\x1b[2@ab\\x1b[5Xcd\\x1b[2Lx\\x1b[4b\\x1b[M\\x1b[S\\x1b[T\\x1b[2I\\x1b[Z\\r\\n',
  plain: '2026-12-16 13:09:20.123 INFO  worker-7 request done in 12 ms: GET /api/items?page=3 200\\r\\n',
  scripts: 'Tie\\u0302\\u0301ng Vie\\u0323\\u0302t, שָׁלוֹם עֲלֵיכֶם, नमस्ते दुनिया, 日志行 中文内容 状态\\r\\n',
};

const entry = `
import { Terminal } from '@xterm/xterm';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { guardOutput } from './src/terminal/output-guards';
import { timeParses } from './src/terminal/write-pieces';

const BURSTS = { ${Object.entries(BURSTS).map(([name, line]) => `${name}: '${line}'`).join(', ')} };
const chunks = {};
for (const [name, text] of Object.entries(BURSTS)) {
  const line = new TextEncoder().encode(text);
  const chunk = new Uint8Array(Math.floor(32768 / line.length) * line.length);
  for (let at = 0; at < chunk.length; at += line.length) chunk.set(line, at);
  chunks[name] = chunk;
}

window.burst = (name, total, guarded) =>
  new Promise((resolve) => {
    const mount = document.createElement('div');
    mount.style.cssText = 'width:900px;height:500px';
    document.body.replaceChildren(mount);
    const term = new Terminal({ scrollback: 100000, allowProposedApi: true });
    if (guarded) {
      guardOutput(term);
      timeParses(term, () => {});
    }
    term.loadAddon(new Unicode11Addon());
    term.unicode.activeVersion = '11';
    term.open(mount);
    const chunk = chunks[name];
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
  const ratios = [];
  for (const name of Object.keys(BURSTS)) {
    const times = { plain: [], guarded: [] };
    for (let round = 0; round < rounds; round++) {
      times.plain.push(await page.evaluate(([n, t]) => window.burst(n, t, false), [name, total]));
      times.guarded.push(await page.evaluate(([n, t]) => window.burst(n, t, true), [name, total]));
    }
    const ratio = median(times.guarded) / median(times.plain);
    ratios.push(ratio);
    console.log(`${name} burst: ${megabytes} MiB in 32 KiB chunks, median of ${rounds} interleaved rounds`);
    console.log(`  baseline, a plain terminal:  ${median(times.plain).toFixed(0)} ms`);
    console.log(`  with the guards and timing:  ${median(times.guarded).toFixed(0)} ms (ratio ${ratio.toFixed(2)})`);
  }
  console.log(`output-guards ratio: ${Math.max(...ratios).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
