// The glyph widths shared by the page's terminals, with the real xterm.js in headless Chromium:
// output full of characters never drawn before is drawn without laying the page out for each of
// them (the renderer's own cache reads a hidden element's width once a character, which forces a
// layout every time), and each row comes out exactly as the renderer's own measurements draw it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { serveBundle } from './lib/bundle.mjs';

const entry = `
import { Terminal } from '@xterm/xterm';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { GlyphWidths, shareGlyphWidths } from './src/terminal/glyph-widths';

// Every read of the width of the renderer's hidden measuring element is one layout of the page.
let layouts = 0;
const offsetWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetWidth');
Object.defineProperty(HTMLElement.prototype, 'offsetWidth', {
  get() {
    if (this.classList.contains('xterm-char-measure-element')) layouts++;
    return offsetWidth.get.call(this);
  },
});

const widths = new GlyphWidths();
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

// A terminal of 100 by 30 cells in a mount of its own, drawn with the shared widths or its own.
const terminal = (shared) => {
  const mount = document.createElement('div');
  mount.style.cssText = 'width:1200px;height:600px';
  document.body.appendChild(mount);
  const term = new Terminal({ cols: 100, rows: 30, allowProposedApi: true, fontFamily: 'monospace', fontSize: 14 });
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = '11';
  term.open(mount);
  let redraws = 0;
  if (shared && !shareGlyphWidths(term, widths, () => { redraws++; requestAnimationFrame(() => term.refresh(0, term.rows - 1)); })) {
    throw new Error('the renderer did not take the shared widths');
  }
  return { term, mount, redrawsAsked: () => redraws };
};

// Writes the text and resolves once it is parsed and two frames have drawn it with nothing left
// to measure: the rows as the renderer built them.
const draw = async ({ term, mount, redrawsAsked }, text) => {
  await new Promise((resolve) => term.write(text, resolve));
  for (let quiet = 0, asked = redrawsAsked(); quiet < 2; ) {
    await frame();
    quiet = redrawsAsked() === asked ? quiet + 1 : 0;
    asked = redrawsAsked();
  }
  return [...mount.querySelectorAll('.xterm-rows > div')].map((row) => row.innerHTML);
};

// Characters from a code point range, one in seven a space, lines of 60 characters.
const sample = (from, to, count, seed) => {
  let s = seed;
  let text = '';
  for (let i = 0; i < count; i++) {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    text += String.fromCodePoint(from + ((s >>> 12) % (to - from + 1)));
    text += i % 60 === 59 ? '\\r\\n' : i % 7 === 6 ? ' ' : '';
  }
  return text;
};
// Letters of each script, without its combining marks: a letter with a mark is a cell of two
// code points, which is measured by layout (its font may not be the one the canvas picks).
const SCRIPTS = {
  latin: [0x100, 0x24f],
  greek: [0x391, 0x3c9],
  cyrillic: [0x400, 0x482],
  devanagari: [0x915, 0x939],
  cjk: [0x4e00, 0x9fff],
};
// Latin letters each with a combining mark, for the rows drawn.
const marked = (count, seed) => sample(0x61, 0x7a, count, seed).replace(/[a-z]/g, (c, at) => c + String.fromCodePoint(0x300 + ((at * 7) % 0x70)));

window.newCharacters = async () => {
  const shared = terminal(true);
  const results = {};
  for (const [name, [from, to]] of Object.entries(SCRIPTS)) {
    shared.term.reset();
    const before = layouts;
    await draw(shared, sample(from, to, 1500, 7));
    results[name] = layouts - before;
  }
  return results;
};

window.sameRows = async () => {
  const text =
    sample(0x100, 0x24f, 300, 1) + '\\r\\n' + sample(0x621, 0x64a, 300, 2) + '\\r\\n' + sample(0x4e00, 0x9fff, 300, 3) +
    '\\r\\n' + marked(300, 6) + '\\r\\n\\x1b[1m' + sample(0x370, 0x4ff, 200, 4) + '\\x1b[3m' + sample(0x915, 0x939, 200, 5) + '\\x1b[0m\\r\\n' +
    'e\\u0301a\\u0308 \\u{1F642}\\u2705\\u{1F44D} \\u{1F1E9}\\u{1F1EA} \\u{1F469}\\u200d\\u{1F4BB} \\uff8a\\ufffd end';
  const rows = [];
  for (const shared of [true, false]) {
    const t = terminal(shared);
    rows.push(await draw(t, text));
    t.term.dispose();
  }
  return { shared: rows[0], own: rows[1] };
};
`;

let browser;
let page;
let served;
before(async () => {
  served = await serveBundle(entry);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(served.url);
  await page.waitForFunction(() => typeof window.sameRows === 'function');
});
after(async () => {
  await browser?.close();
  await served?.close();
});

test('output of characters never drawn before lays the page out for none of them', async () => {
  const layouts = await page.evaluate(() => window.newCharacters());
  assert.deepEqual(layouts, { latin: 0, greek: 0, cyrillic: 0, devanagari: 0, cjk: 0 });
});

test('every row is drawn as the renderer\'s own measurements draw it', async () => {
  const { shared, own } = await page.evaluate(() => window.sameRows());
  assert.equal(shared.length, own.length);
  for (let row = 0; row < own.length; row++) assert.equal(shared[row], own[row], `row ${row}`);
});
