// Keeps a few bytes of output from holding the page's only script thread or stopping a terminal.
// xterm.js carries out some control functions once per count (insert 2147483647 lines is that
// many turns of a loop), so a count beyond what the screen can show is cut, while the sequence is
// parsed, to the smallest count that leaves the same screen and cursor; counts that fit the
// screen pass as they are. One erase that makes xterm.js throw, after which the terminal takes no
// more output, is turned into the erase that leaves the same screen.
import type { IDisposable, IFunctionIdentifier, Terminal } from '@xterm/xterm';

/**
 * The parser's parameter store for the sequence being dispatched. Every handler of a sequence is
 * given the same store, newest handler first, so a parameter changed here is the one the
 * terminal's own handler carries out.
 */
interface SequenceParams {
  params: Int32Array;
  length: number;
}

/** The terminal's core as far as it is used here: its handlers see the store, not a copy. */
interface ParserCore {
  registerCsiHandler(id: IFunctionIdentifier, handler: (params: SequenceParams) => boolean): IDisposable;
}

/** The largest count that still changes what the terminal shows, for a given count. */
type Limit = (term: Terminal, count: number) => number;

const rows: Limit = (term) => term.rows;
const columns: Limit = (term) => term.cols;

/** Cells the character before the cursor takes: a wide character leaves an empty cell after it. */
function precedingWidth(term: Terminal): number {
  const buffer = term.buffer.active;
  const cell = buffer.getLine(buffer.baseY + buffer.cursorY)?.getCell(buffer.cursorX - 1);
  return cell?.getWidth() === 0 ? 2 : 1;
}

// Repeating the preceding character prints it that many times. Once the repeats have gone down
// the whole screen (or region) every row is full of it, and from then on each row's worth of
// repeats brings back the same screen with the cursor in the same place.
const repeats: Limit = (term, count) => {
  const perRow = Math.max(1, Math.floor(term.cols / precedingWidth(term)));
  const settled = (term.rows + 2) * perRow;
  return count <= settled ? count : settled + ((count - settled) % perRow);
};

const LIMITS: [IFunctionIdentifier, Limit][] = [
  [{ final: 'L' }, rows], // insert lines
  [{ final: 'M' }, rows], // delete lines
  [{ final: 'S' }, rows], // scroll up
  [{ final: 'T' }, rows], // scroll down
  [{ final: '@' }, columns], // insert characters
  [{ final: 'P' }, columns], // delete characters
  [{ final: 'X' }, columns], // erase characters
  [{ final: 'I' }, columns], // forward tabulation: one step per count, the last stop is the last column
  [{ final: 'Z' }, columns], // backward tabulation
  [{ final: 'b' }, repeats], // repeat the preceding character
];

const ERASE_ABOVE = 1;
const ERASE_ALL = 2;

/**
 * Cuts hostile counts and mends the one hostile erase in the sequences the terminal parses from
 * now on. The handlers belong to the terminal and end with it. A terminal without xterm.js's
 * core (a stand-in) is left alone.
 */
export function clampSequences(term: Terminal): void {
  const core = (term as unknown as { _core?: Partial<ParserCore> })._core;
  if (typeof core?.registerCsiHandler !== 'function') return;
  for (const [id, limit] of LIMITS) {
    core.registerCsiHandler(id, (store) => {
      if (store.length > 0) {
        const count = store.params[0];
        const most = limit(term, count);
        if (count > most) store.params[0] = most;
      }
      return false; // the terminal's own handler carries the sequence out
    });
  }
  // Erasing above from the last cell of the last row erases every cell, and xterm.js then clears
  // the wrapped flag of the row below, which a screen without history does not have: it throws
  // and parses nothing more. Erasing all leaves the same screen.
  for (const id of [{ final: 'J' }, { prefix: '?', final: 'J' }]) {
    core.registerCsiHandler(id, (store) => {
      const buffer = term.buffer.active;
      if (store.params[0] === ERASE_ABOVE && buffer.cursorY === term.rows - 1 && buffer.cursorX + 1 >= term.cols) {
        store.params[0] = ERASE_ALL;
      }
      return false;
    });
  }
}
