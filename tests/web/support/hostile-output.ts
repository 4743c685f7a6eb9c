// Output with counts far beyond the screen (and one erase xterm.js cannot take), each beside the
// output it must look like once clamped: shared by the unit tests (xterm.js's parser under Node)
// and the end-to-end test (the terminal pool in headless Chromium). Every case is written after
// `fixture()`.
import type { Terminal } from '@xterm/xterm';

export const COLS = 79; // odd, so that a row of wide characters leaves its last cell empty
export const ROWS = 24;

/** The finals of the sequences whose counts are clamped. */
export const CLAMPED_FINALS = 'LMST@PXIZb';

/** A full screen of distinct rows, wide characters among them, with the cursor left at the top. */
export function fixture(rows = ROWS): string {
  const lines = Array.from({ length: rows }, (_, i) =>
    i % 5 === 2 ? `${i} 宽字符行 ${'中'.repeat(30)}` : `${i} ${'abcdefghij'.repeat(7)}`.slice(0, 70),
  );
  return lines.join('\r\n') + '\x1b[H';
}

/**
 * The character printed as often as the original and `count` repeats of it would leave it on a
 * screen of `rows`, with `perRow` of them to a row: more than a screen of them, and the same
 * number modulo a row.
 */
export const printEquivalent = (char: string, perRow: number, count: number, rows = ROWS) =>
  char.repeat((rows + 6) * perRow + ((count + 1) % perRow));

const MAX = 2147483647; // the largest count the parser keeps
const HUGE = 99999999;

export interface HostileCase {
  what: string;
  hostile: string;
  equivalent: string;
  /** Also written one byte at a time. */
  split?: boolean;
}

export const HOSTILE_CASES: HostileCase[] = [
  {
    what: 'insert lines in a scroll region',
    hostile: `\x1b[3;20r\x1b[5;1H\x1b[${MAX}L`,
    equivalent: `\x1b[3;20r\x1b[5;1H\x1b[${ROWS}L`,
    split: true,
  },
  { what: 'delete lines in a scroll region', hostile: `\x1b[3;20r\x1b[5;1H\x1b[${MAX}M`, equivalent: `\x1b[3;20r\x1b[5;1H\x1b[${ROWS}M` },
  { what: 'scroll up', hostile: `\x1b[4;22r\x1b[${HUGE}S`, equivalent: `\x1b[4;22r\x1b[${ROWS}S` },
  { what: 'scroll down', hostile: `\x1b[${HUGE}T`, equivalent: `\x1b[${ROWS}T` },
  { what: 'insert characters', hostile: `\x1b[7;30H\x1b[${HUGE}@`, equivalent: `\x1b[7;30H\x1b[${COLS}@` },
  { what: 'delete characters', hostile: `\x1b[8;12H\x1b[${HUGE}P`, equivalent: `\x1b[8;12H\x1b[${COLS}P` },
  { what: 'erase characters', hostile: `\x1b[9;40H\x1b[${HUGE}X`, equivalent: `\x1b[9;40H\x1b[${COLS}X` },
  { what: 'forward tabulation', hostile: `\x1b[10;3H\x1b[${MAX}Iz`, equivalent: `\x1b[10;3H\x1b[${COLS}Iz` },
  { what: 'backward tabulation', hostile: `\x1b[11;70H\x1b[${MAX}Zz`, equivalent: `\x1b[11;70H\x1b[${COLS}Zz` },
  {
    what: 'a count with sub-parameters',
    hostile: `\x1b[6;1H\x1b[${HUGE}:7:1L`,
    equivalent: `\x1b[6;1H\x1b[${ROWS}L`,
    split: true,
  },
  {
    what: 'an 8-bit CSI (U+009B, two bytes in UTF-8)',
    hostile: `\x1b[6;1H\u009b${HUGE}M`,
    equivalent: `\x1b[6;1H\x1b[${ROWS}M`,
    split: true,
  },
  { what: 'more digits than a count holds', hostile: `\x1b[6;1H\x1b[${'9'.repeat(40)}L`, equivalent: `\x1b[6;1H\x1b[${ROWS}L` },
  {
    what: 'repeating a character from the top corner',
    hostile: `\x1b[1;1Hx\x1b[${HUGE}b`,
    equivalent: `\x1b[1;1H${printEquivalent('x', COLS, HUGE)}`,
  },
  {
    what: 'repeating a wide character',
    hostile: `\x1b[10;5H中\x1b[${HUGE}b`,
    equivalent: `\x1b[10;5H${printEquivalent('中', Math.floor(COLS / 2), HUGE)}`,
    split: true,
  },
  {
    what: 'repeating a combined character',
    hostile: `\x1b[3;1He\u0301\x1b[${MAX}b`,
    equivalent: `\x1b[3;1H${printEquivalent('e\u0301', COLS, MAX)}`,
  },
  {
    what: 'repeating in a scroll region',
    hostile: `\x1b[5;15r\x1b[7;9Hq\x1b[${HUGE}b`,
    equivalent: `\x1b[5;15r\x1b[7;9H${printEquivalent('q', COLS, HUGE)}`,
  },
  {
    what: 'repeating in insert mode',
    hostile: `\x1b[4h\x1b[12;9Hq\x1b[${HUGE}b`,
    equivalent: `\x1b[4h\x1b[12;9H${printEquivalent('q', COLS, HUGE)}`,
  },
  {
    what: 'repeating without line wrap',
    hostile: `\x1b[?7l\x1b[12;9Hq\x1b[${HUGE}b`,
    equivalent: `\x1b[?7l\x1b[12;9H${'q'.repeat(200)}`,
  },
  // Not a count: xterm.js throws on this erase while the screen has no history, and parses nothing after it.
  {
    what: 'erasing above from the last cell, then more output',
    hostile: `\x1b[${ROWS};${COLS}H\x1b[1Jafter`,
    equivalent: `\x1b[${ROWS};${COLS}H\x1b[2Jafter`,
  },
  {
    what: 'selectively erasing above from the last cell, then more output',
    hostile: `\x1b[${ROWS};${COLS}H\x1b[?1Jafter`,
    equivalent: `\x1b[${ROWS};${COLS}H\x1b[?2Jafter`,
  },
];

/** Every line of the buffer from line `from` on, with its wrapped flag, and the cursor. */
export function snapshot(term: Terminal, from = term.buffer.active.baseY) {
  const buffer = term.buffer.active;
  const lines: string[] = [];
  for (let y = from; y < buffer.length; y++) {
    const line = buffer.getLine(y);
    lines.push(`${line?.isWrapped ? '>' : '|'}${line?.translateToString(false) ?? ''}`);
  }
  return { lines, cursor: [buffer.cursorX, buffer.cursorY] };
}
