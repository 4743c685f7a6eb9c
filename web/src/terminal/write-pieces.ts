// The size of the pieces in which a batch goes to the terminal while the user is at work. The
// terminal parses each write whole before anything else on the page runs, and a byte of output
// costs it anything from well under a microsecond (plain text) to tens of microseconds (switching
// to the alternate screen and back), so a size in bytes that suits the one holds the page for a
// second with the other. Each piece is sized instead from what the terminal's latest parse cost
// per byte, to take about PIECE_TARGET_MS.
import type { Terminal } from '@xterm/xterm';

/**
 * How long a piece should take to parse. The terminal goes on to its next write until 12 ms
 * have passed, so a task of pieces ends within about 20 ms and a key waits no longer than that.
 */
export const PIECE_TARGET_MS = 8;
/**
 * The largest piece, and the first before any cost is known. Plain output parses at megabytes a
 * second, so this is a few milliseconds of it; larger pieces would gain little and risk more on
 * a sudden change to costly output.
 */
export const MAX_PIECE_BYTES = 16384;
/** The smallest piece: about one long escape sequence, so that every piece makes headway. */
export const MIN_PIECE_BYTES = 64;

export interface PieceSizer {
  /** The size of the next piece. */
  readonly size: number;
  /** Takes the cost of one parse: `bytes` took `ms`. */
  parsed(bytes: number, ms: number): void;
}

/**
 * Sizes pieces to take PIECE_TARGET_MS at the cost per byte of the latest parse. A parse of
 * fewer than MIN_PIECE_BYTES (an echo, a prompt) says too little and leaves the size alone. The
 * size shrinks at once, and grows to at most twice the bytes whose cost was measured, so that a
 * few cheap bytes do not make the next piece a long one.
 */
export function createPieceSizer(): PieceSizer {
  let size = MAX_PIECE_BYTES;
  return {
    get size() {
      return size;
    },
    parsed(bytes, ms) {
      if (bytes < MIN_PIECE_BYTES) return;
      const fits = ms > 0 ? Math.floor((bytes * PIECE_TARGET_MS) / ms) : Number.POSITIVE_INFINITY;
      size = Math.max(MIN_PIECE_BYTES, Math.min(MAX_PIECE_BYTES, fits, Math.max(size, 2 * bytes)));
    },
  };
}

/**
 * The terminal's core as far as it is used here: every write goes through its parse, which its
 * write buffer runs in turns of about 12 ms, one task each.
 */
interface ParseCore {
  _inputHandler: { parse(data: string | Uint8Array, promiseResult?: boolean): unknown };
  _writeBuffer: { _innerWrite(lastTime?: number, promiseResult?: boolean): void };
}

/**
 * Tells `parsed` how long each of the terminal's parses took, for as long as the terminal
 * lives. A terminal without xterm.js's core (a stand-in) tells nothing.
 */
export function timeParses(term: Terminal, parsed: (bytes: number, ms: number) => void): void {
  const handler = (term as unknown as { _core?: Partial<ParseCore> })._core?._inputHandler;
  if (typeof handler?.parse !== 'function') return;
  const parse = handler.parse.bind(handler);
  handler.parse = (data, promiseResult) => {
    const started = performance.now();
    const result = parse(data, promiseResult);
    parsed(data.length, performance.now() - started);
    return result;
  };
}

/** How often a terminal whose parsing is held asks again whether it may go on. */
const HOLD_RETRY_MS = 16;

/**
 * Holds the terminal's parsing, from its next turn on, while `held()` says so: what was written to
 * it waits, in order, and its turn comes again once `held()` no longer holds. A terminal without
 * xterm.js's core (a stand-in) is never held.
 */
export function holdParsing(term: Terminal, held: () => boolean): void {
  const buffer = (term as unknown as { _core?: Partial<ParseCore> })._core?._writeBuffer;
  if (typeof buffer?._innerWrite !== 'function') return;
  const turn = buffer._innerWrite.bind(buffer);
  let waiting = false;
  buffer._innerWrite = (lastTime, promiseResult) => {
    if (!held()) {
      turn(lastTime, promiseResult);
      return;
    }
    // One retry at a time: a turn asked for while one waits is that same turn.
    if (waiting) return;
    waiting = true;
    const retry = () => {
      if (held()) {
        setTimeout(retry, HOLD_RETRY_MS);
        return;
      }
      waiting = false;
      buffer._innerWrite(0, promiseResult);
    };
    setTimeout(retry, HOLD_RETRY_MS);
  };
}
