// Hostile output (tests/web/support/hostile-output.ts) through the terminal pool and the real
// xterm.js in headless Chromium: the page stays free, the terminal takes the output in, and the
// pane shows what a plain terminal shows for the count that just fills the screen. Then output
// whose cost grows with what the terminal holds (a long run of combining marks, many hyperlinks
// and then line inserts), which must be parsed and drawn, and costly output while the user is at
// work, which must reach the terminal in pieces that shrink to its cost. Each case has a
// deadline: output not taken in by then (a busy page, a stopped terminal) has failed, and the
// next case gets a fresh browser.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { serveBundle } from './lib/bundle.mjs';

const CASE_DEADLINE_MS = 10000;
/** Generous beside the second or two these take: unguarded, they hold the page for minutes. */
const COSTLY_DEADLINE_MS = 30000;

const entry = `
import { Terminal } from '@xterm/xterm';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { createTerminalPool } from './src/terminal/terminal-pool';
import { defaultSettings } from './src/model/config';
import { COLS, ROWS, fixture, HOSTILE_CASES, snapshot } from '../tests/web/support/hostile-output';
import { MAX_COMBINING_MARKS } from './src/terminal/output-guards';
import { MAX_PIECE_BYTES } from './src/terminal/write-pieces';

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

// A pool terminal of the cases' size in a fresh mount.
const poolTerminal = (id) => {
  const mount = document.createElement('div');
  mount.style.cssText = 'width:900px;height:500px';
  document.body.replaceChildren(mount);
  pool.create(id, mount, { settings, theme: {}, onData: () => {} });
  const term = pool.get(id);
  term.resize(COLS, ROWS);
  return term;
};

// What a plain terminal of the same size shows after \`text\`.
const plainSnapshot = async (text) => {
  const reference = new Terminal({ cols: COLS, rows: ROWS, scrollback: settings.scrollback, allowProposedApi: true });
  reference.loadAddon(new Unicode11Addon());
  reference.unicode.activeVersion = '11';
  await new Promise((resolve) => reference.write(encode(text), resolve));
  const shown = snapshot(reference);
  reference.dispose();
  return shown;
};

window.runCase = async (index, split) => {
  const { hostile, equivalent } = HOSTILE_CASES[index];
  const id = 'case-' + index + (split ? '-split' : '');
  const term = poolTerminal(id);
  await feed(id, encode(fixture()));
  const bytes = encode(hostile);
  if (split) for (let at = 0; at < bytes.length; at++) await feed(id, bytes.subarray(at, at + 1));
  else await feed(id, bytes);
  const shown = snapshot(term);
  pool.dispose(id);
  return { shown, expected: await plainSnapshot(fixture() + equivalent) };
};

const drawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const cutInto = (bytes, size) => Array.from({ length: Math.ceil(bytes.length / size) }, (_, i) => bytes.subarray(i * size, (i + 1) * size));
const lines = (count, line) => Array.from({ length: count }, (_, i) => line(i) + '\\r\\n').join('');
const link = (i) => '\\x1b]8;id=' + i + ';https://h' + i + '.invalid/\\x1b\\\\L' + i + '\\x1b]8;;\\x1b\\\\';
const REGION = '\\x1b[5;20r';
const INSERTS = '\\x1b[10H\\x1b[99999999L\\x1b[99999999M';

window.costlyCases = {
  // A run of marks on one cell, in host-sized pieces that cut marks in two: parsed and drawn.
  async marks(count) {
    const term = poolTerminal('marks');
    for (const piece of cutInto(encode('e' + '\\u0301'.repeat(count)), 9999)) await feed('marks', piece);
    await drawn();
    const cell = term.buffer.active.getLine(0).getCell(0).getChars();
    pool.dispose('marks');
    return { cell, kept: 'e' + '\\u0301'.repeat(MAX_COMBINING_MARKS) };
  },
  // Hyperlinks, then line inserts and deletes in a scroll region: parsed, drawn and shown as plain text.
  async links(count, inserts) {
    const term = poolTerminal('links');
    await feed('links', encode(lines(count, link)));
    await feed('links', encode(REGION + INSERTS.repeat(inserts)));
    await drawn();
    const shown = snapshot(term);
    pool.dispose('links');
    const clamped = REGION + '\\x1b[10H\\x1b[' + ROWS + 'L\\x1b[' + ROWS + 'M';
    return { shown, expected: await plainSnapshot(lines(count, (i) => 'L' + i) + clamped) };
  },
  // Alternate-screen switches while the user is at work: the sizes of the writes the terminal is handed.
  // The user types all through the output, however long the machine takes over it: a key in the
  // frame that takes the output from the queue, and one each time a piece has been parsed. A
  // switch costs in proportion to the rows, and four screens of rows make it costly enough that
  // its pieces stay well under a quarter of the largest on a fast machine too.
  async switches(bytes) {
    const term = poolTerminal('switches');
    term.resize(COLS, 4 * ROWS);
    await feed('switches', encode('before\\r\\n'));
    const press = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift' }));
    const handed = [];
    const write = term.write.bind(term);
    term.write = (data, done) => {
      handed.push(data.length);
      write(data, () => {
        press();
        done?.();
      });
    };
    requestAnimationFrame(press); // asked for before the pool's flush, so it runs first in that frame
    await feed('switches', encode('\\x1b[?1049h\\x1b[?1049l'.repeat(bytes / 16) + 'after'));
    const text = [0, 1].map((y) => term.buffer.active.getLine(y).translateToString(true));
    const normal = term.buffer.active.type === 'normal';
    pool.dispose('switches');
    return { handed, text, normal, largest: MAX_PIECE_BYTES };
  },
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

/**
 * Runs `work` in the page with `arg`, or fails once `deadlineMs` have passed (and replaces the
 * browser).
 */
async function inPage(deadlineMs, work, arg) {
  let timer;
  const deadline = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), deadlineMs);
  });
  const result = await Promise.race([page.evaluate(work, arg), deadline]);
  clearTimeout(timer);
  if (result === null) {
    await browser.close().catch(() => {});
    await openBrowser();
    assert.fail(`the output was not taken in ${deadlineMs} ms later`);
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
      const { shown, expected } = await inPage(CASE_DEADLINE_MS, ([i, s]) => window.runCase(i, s), [index, split]);
      assert.deepEqual(shown, expected);
    });
  }
});

test('output that costs more the more the terminal holds is parsed and drawn in time', async (t) => {
  for (const count of [20000, 100000]) {
    await t.test(`a run of ${count} combining marks on one cell`, async () => {
      const { cell, kept } = await inPage(COSTLY_DEADLINE_MS, (c) => window.costlyCases.marks(c), count);
      assert.ok(cell === kept, `the cell holds ${cell.length} code units, not ${kept.length}`);
    });
  }
  await t.test('30000 hyperlinks, then 2000 line inserts and deletes in a scroll region', async () => {
    const { shown, expected } = await inPage(COSTLY_DEADLINE_MS, ([n, m]) => window.costlyCases.links(n, m), [30000, 2000]);
    assert.deepEqual(shown, expected);
  });
});

test('costly output goes to the terminal in pieces that shrink to its cost while the user is at work', async () => {
  const bytes = 3 * 16384;
  const { handed, text, normal, largest } = await inPage(COSTLY_DEADLINE_MS, (b) => window.costlyCases.switches(b), bytes);
  assert.deepEqual(text, ['before', 'after']);
  assert.ok(normal, 'the normal screen is the active one');
  assert.equal(handed.reduce((sum, n) => sum + n, 0), bytes + 'after'.length);
  // The first piece's cost is not known before it is parsed; the rest follow it.
  const rest = handed.slice(1);
  assert.ok(rest.length > 3 && Math.max(...rest) <= largest / 4, `pieces of ${handed.join(', ')} bytes`);
});
