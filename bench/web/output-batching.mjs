// How long the page takes to draw a burst of shell output through the terminal pool (one write of
// whole chunks per animation frame) against writing every chunk to xterm.js as it arrives, in
// headless Chromium with the real DOM renderer. Prints both times and, last, the ratio.
//   node bench/web/output-batching.mjs [megabytes=8] [rounds=3]
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { serveBundle } from '../../tests/e2e/lib/bundle.mjs';

const megabytes = Number(process.argv[2] ?? 8);
const rounds = Number(process.argv[3] ?? 3);

// The page: a pool terminal and a plain terminal side by side, fed the same chunks.
const entry = `
import { Terminal } from '@xterm/xterm';
import { createTerminalPool } from './src/terminal/terminal-pool';
import { defaultSettings } from './src/model/config';

const settings = defaultSettings();
const theme = { background: '#1a1b20', foreground: '#d8d5cd' };
const pool = createTerminalPool({ resize: async () => {}, openUrl: async () => {} });

function chunks(total) {
  const line = new TextEncoder().encode('[ 123456] 日志行 log line 中文内容 —— 状态 ok\\x1b[33m yellow\\x1b[0m\\r\\n');
  const chunk = new Uint8Array(Math.floor(32768 / line.length) * line.length);
  for (let at = 0; at < chunk.length; at += line.length) chunk.set(line, at);
  return Array.from({ length: Math.ceil(total / chunk.length) }, () => chunk);
}
function mount() {
  const el = document.createElement('div');
  el.style.cssText = 'width:900px;height:500px';
  document.body.replaceChildren(el);
  return el;
}
// The burst ends with a title sequence: the terminal has parsed everything once it reports it.
const END = new TextEncoder().encode('\\x1b]0;end\\x07');
window.viaPool = (total, round) =>
  new Promise((resolve) => {
    const id = 'bench-' + round;
    let started = 0;
    const onTitle = () => {
      const ms = performance.now() - started;
      pool.dispose(id);
      resolve(ms);
    };
    pool.create(id, mount(), { settings, theme, onTitle, onData: () => {} });
    started = performance.now();
    for (const c of chunks(total)) pool.write(id, c);
    pool.write(id, END);
  });
window.direct = (total) =>
  new Promise((resolve) => {
    const term = new Terminal({ ...settings, theme, allowProposedApi: true });
    term.open(mount());
    const started = performance.now();
    term.onTitleChange(() => {
      const ms = performance.now() - started;
      term.dispose();
      resolve(ms);
    });
    for (const c of chunks(total)) term.write(c);
    term.write(END);
  });
`;
const server = await serveBundle(entry);
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.viaPool === 'function');
  const total = megabytes * 1024 * 1024;
  const best = { pool: Infinity, direct: Infinity };
  for (let round = 0; round < rounds; round++) {
    best.direct = Math.min(best.direct, await page.evaluate((t) => window.direct(t), total));
    best.pool = Math.min(best.pool, await page.evaluate(([t, r]) => window.viaPool(t, r), [total, round]));
  }
  console.log(`output burst: ${megabytes} MiB in 32 KiB chunks, best of ${rounds}`);
  console.log(`  baseline, every chunk written at once:  ${best.direct.toFixed(0)} ms`);
  console.log(`  terminal pool, one write per frame:      ${best.pool.toFixed(0)} ms`);
  console.log(`batching ratio: ${(best.pool / best.direct).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
