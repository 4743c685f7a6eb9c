// Hostile output (tests/web/support/hostile-output.ts) through the terminal pool and the real
// xterm.js in headless Chromium: the page stays free, the terminal takes the output in, and the
// pane shows what a plain terminal shows for the count that just fills the screen. Each case has a
// deadline: output not taken in by then (a busy page, a stopped terminal) has failed, and the next
// case gets a fresh browser.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { serveBundle } from './lib/bundle.mjs';

const CASE_DEADLINE_MS = 10000;

const entry = `
import { Terminal } from '@xterm/xterm';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { createTerminalPool } from './src/terminal-pool';
import { defaultSettings } from './src/model/config';
import { COLS, ROWS, fixture, HOSTILE_CASES, snapshot } from '../tests/web/support/hostile-output';

const settings = defaultSettings();
const encode = (text) => new TextEncoder().encode(text);
const parsed = new Map();
const pool = createTerminalPool({
  resize: async () => {},
  openUrl: async () => {},
  acknowledgeOutput: async (id, bytes) => {
    const waiting = parsed.get(id);
    waiting.bytes -= bytes;
    if (waiting.bytes === 0) waiting.done();
  },
});

// Writes to the pane and resolves once its terminal has parsed the bytes.
const feed = (id, bytes) =>
  new Promise((done) => {
    parsed.set(id, { bytes: bytes.length, done });
    pool.write(id, bytes);
  });

window.cases = HOSTILE_CASES.map(({ what, split }) => ({ what, split: split === true }));

window.runCase = async (index, split) => {
  const { hostile, equivalent } = HOSTILE_CASES[index];
  const id = 'case-' + index + (split ? '-split' : '');
  const mount = document.createElement('div');
  mount.style.cssText = 'width:900px;height:500px';
  document.body.replaceChildren(mount);
  pool.create(id, mount, { settings, theme: {}, onData: () => {} });
  const term = pool.get(id);
  term.resize(COLS, ROWS);
  await feed(id, encode(fixture()));
  const bytes = encode(hostile);
  if (split) for (let at = 0; at < bytes.length; at++) await feed(id, bytes.subarray(at, at + 1));
  else await feed(id, bytes);
  const shown = snapshot(term);
  pool.dispose(id);

  const reference = new Terminal({ cols: COLS, rows: ROWS, scrollback: settings.scrollback, allowProposedApi: true });
  reference.loadAddon(new Unicode11Addon());
  reference.unicode.activeVersion = '11';
  await new Promise((resolve) => reference.write(encode(fixture() + equivalent), resolve));
  const expected = snapshot(reference);
  reference.dispose();
  return { shown, expected };
};
`;

let server;
let browser;
let page;

async function openBrowser() {
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.runCase === 'function');
}

before(async () => {
  server = await serveBundle(entry);
  await openBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

/** Runs one case in the page, or fails once the deadline has passed (and replaces the browser). */
async function runCase(index, split) {
  let timer;
  const deadline = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), CASE_DEADLINE_MS);
  });
  const result = await Promise.race([page.evaluate(([i, s]) => window.runCase(i, s), [index, split]), deadline]);
  clearTimeout(timer);
  if (result === null) {
    await browser.close().catch(() => {});
    await openBrowser();
    assert.fail(`the output was not taken in ${CASE_DEADLINE_MS} ms later`);
  }
  return result;
}

test('hostile output leaves the page free and the screen as the clamped output', async (t) => {
  const cases = await page.evaluate(() => window.cases);
  const runs = [
    ...cases.map(({ what }, index) => ({ name: what, index, split: false })),
    ...cases.flatMap(({ what, split }, index) => (split ? [{ name: `${what}, one byte a frame`, index, split }] : [])),
  ];
  for (const { name, index, split } of runs) {
    await t.test(name, async () => {
      const { shown, expected } = await runCase(index, split);
      assert.deepEqual(shown, expected);
    });
  }
});
