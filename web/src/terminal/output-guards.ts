// Keeps hostile output whose cost grows with what the terminal already holds from holding the
// page's only script thread: a cell keeps a bounded run of combining marks, and hyperlinks
// (which the terminal would track line by line through every insert, delete and scroll) are
// shown as their plain text. The count clamp of sequence-clamp.ts is the third such guard.
import type { Terminal } from '@xterm/xterm';

import { clampSequences } from './sequence-clamp';

/**
 * The most combining marks one cell keeps; later marks of the same run are dropped. Scripts
 * stack a handful (Vietnamese two, Hebrew points three or four, Zalgo text a few dozen), while
 * the cost of drawing a cell grows with the square of its marks: 2000 of them take the page
 * most of a second to draw, 20000 most of a minute.
 */
export const MAX_COMBINING_MARKS = 64;

/** Every code point below this is drawn one or two cells wide: none combines with the one before. */
const FIRST_COMBINING = 0x300;
/** The join state of a one-cell character, in the terminal's encoding: its width in bits 1 and 2. */
const NARROW_STATE = 1 << 1;

const joins = (state: number) => (state & 1) !== 0;
const width = (state: number) => (state >> 1) & 3;

/** The terminal's core as far as it is used here. */
interface PrintCore {
  _inputHandler: {
    print(data: Uint32Array, start: number, end: number): void;
    /** The parser keeps the join state of the last character printed; any control function resets it. */
    _parser: { precedingJoinState: number };
  };
  unicodeService: { charProperties(codePoint: number, preceding: number): number };
}

/**
 * Drops combining marks beyond MAX_COMBINING_MARKS on one cell. The marks are counted on the
 * terminal's decoded code points, with the terminal's own rule for what joins the cell before,
 * so a run split over many writes is counted whole and nothing is cut inside a code point.
 */
function limitCombiningMarks(term: Terminal): void {
  const core = (term as unknown as { _core?: Partial<PrintCore> })._core;
  const handler = core?._inputHandler;
  const unicode = core?.unicodeService;
  if (typeof handler?.print !== 'function' || typeof unicode?.charProperties !== 'function') return;
  const print = handler.print.bind(handler);
  const parser = handler._parser;
  let marks = 0;
  handler.print = (data, start, end) => {
    let state = parser.precedingJoinState;
    if (width(state) === 0) marks = 0; // nothing before the cursor that a mark would join
    let from = start;
    for (let at = start; at < end; at++) {
      const code = data[at];
      if (code < FIRST_COMBINING) {
        state = NARROW_STATE;
        marks = 0;
        continue;
      }
      const next = unicode.charProperties(code, state);
      if (!joins(next)) marks = 0;
      else if (marks < MAX_COMBINING_MARKS) marks++;
      else {
        if (from < at) print(data, from, at);
        from = at + 1;
        continue;
      }
      state = next;
    }
    if (from < end) print(data, from, end);
  };
}

/** OSC 8, a hyperlink's start and end: taken here, so the text between prints as plain text. */
const HYPERLINK = 8;

/**
 * Applies every guard to a terminal's output from now on. The handlers belong to the terminal
 * and end with it; a terminal without xterm.js's core (a stand-in) keeps only what its public
 * parser offers.
 */
export function guardOutput(term: Terminal): void {
  clampSequences(term);
  limitCombiningMarks(term);
  term.parser?.registerOscHandler(HYPERLINK, () => true);
}
