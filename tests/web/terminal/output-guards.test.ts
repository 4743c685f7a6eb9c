// The output guards through the real xterm.js parser with Unicode 11 widths: a cell keeps at most
// MAX_COMBINING_MARKS marks of a run however the run is split, while the text of real scripts
// comes out exactly as without the guards; hyperlinks show their text and leave nothing behind
// for the terminal to track.
import { describe, expect, it } from 'vitest';
import { Terminal } from '@xterm/xterm';
import { Unicode11Addon } from '@xterm/addon-unicode11';

import { guardOutput, MAX_COMBINING_MARKS } from '../../../web/src/terminal/output-guards';
import { snapshot } from '../support/hostile-output';

function terminal(guarded: boolean) {
  const term = new Terminal({ cols: 40, rows: 8, scrollback: 100, allowProposedApi: true });
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = '11';
  if (guarded) guardOutput(term);
  return term;
}

/** Writes `text` as UTF-8 in writes of `pieceBytes` (which may cut a code point) and waits for their parse. */
async function written(guarded: boolean, text: string, pieceBytes = Infinity) {
  const term = terminal(guarded);
  const bytes = new TextEncoder().encode(text);
  await new Promise<void>((resolve) => {
    for (let at = 0; at < bytes.length; at += pieceBytes) {
      term.write(bytes.subarray(at, at + pieceBytes), at + pieceBytes >= bytes.length ? resolve : undefined);
    }
  });
  return term;
}

const cell = (term: Terminal, x: number, y = 0) => term.buffer.active.getLine(y)?.getCell(x)?.getChars() ?? '';
const marks = (mark: string, count: number) => mark.repeat(count);
const ACUTE = '\u0301';
const ASTRAL = '\u{E0101}'; // a variation selector beyond the first plane, two UTF-16 units

describe('combining marks', () => {
  it.each([
    ['Vietnamese, decomposed', 'Tie\u0302\u0301ng Vie\u0323\u0302t'],
    ['Hebrew with points', 'שָׁלוֹם עֲלֵיכֶם'],
    ['Devanagari', 'नमस्ते दुनिया क्षत्रिय'],
    ['Zalgo text of 48 marks a letter', `Z${marks('\u0336\u0337\u0338\u0335', 12)}a${marks('\u0310\u0311', 24)}lgo`],
    ['a wide character with marks', `中${marks(ACUTE, 40)}文`],
    ['marks after a control function, which join nothing', `e\x1b[1m${marks(ACUTE, 30)}x`],
    ['emoji joined by ZWJ, and a flag', '👩‍👩‍👧 🇫🇷 ok'],
  ])('leaves %s as it is, whole or a byte at a time', async (_what, text) => {
    for (const pieceBytes of [Infinity, 1]) {
      expect(snapshot(await written(true, text, pieceBytes), 0)).toEqual(snapshot(await written(false, text, pieceBytes), 0));
    }
  });

  it.each([
    ['written whole', ACUTE, Infinity],
    ['a byte at a time', ACUTE, 1],
    ['in pieces of 7 bytes', ACUTE, 7],
    ['of a mark beyond the first plane, in pieces of 3 bytes', ASTRAL, 3],
  ])('keeps the first marks of a long run on its cell, %s', async (_how, mark, pieceBytes) => {
    const term = await written(true, `e${marks(mark, 300)}x${marks(mark, 3)}`, pieceBytes);
    expect(cell(term, 0)).toBe(`e${marks(mark, MAX_COMBINING_MARKS)}`);
    expect(cell(term, 1)).toBe(`x${marks(mark, 3)}`);
    expect(term.buffer.active.cursorX).toBe(2);
  });

  it('keeps the limit on a wide character and on each repeat of a cell', async () => {
    const term = await written(true, `中${marks(ACUTE, 300)}\r\ne${marks(ACUTE, 300)}\x1b[3b`);
    expect(cell(term, 0)).toBe(`中${marks(ACUTE, MAX_COMBINING_MARKS)}`);
    expect(cell(term, 2)).toBe('');
    for (let x = 0; x < 4; x++) expect(cell(term, x, 1)).toBe(`e${marks(ACUTE, MAX_COMBINING_MARKS)}`);
  });
});

describe('hyperlinks', () => {
  it('show their text, as plain text, and leave no marker to track', async () => {
    const links = Array.from({ length: 50 }, (_, i) => `\x1b]8;id=${i};https://h${i}.invalid/\x1b\\L${i}\x1b]8;;\x1b\\ `).join('');
    const plain = Array.from({ length: 50 }, (_, i) => `L${i} `).join('');
    const unguarded = await written(false, links);
    expect(unguarded.markers.length).toBeGreaterThan(0); // what the guard spares the terminal
    const guarded = await written(true, links, 5);
    expect(guarded.markers).toHaveLength(0);
    expect(snapshot(guarded, 0)).toEqual(snapshot(await written(false, plain), 0));
  });
});
