// How much of a session's output may be on its way to the terminal at once: read by the host and
// not yet parsed. All of it stands between a key and its answer, since the answer (a prompt after
// Ctrl+C, an echo) comes behind it. A window of a fixed size costs a few milliseconds to parse
// with plain text and seconds with costly output or a busy machine, so the window follows what
// the terminal's parses cost: it holds about WINDOW_PARSE_MS of output at the rate measured last.
// The page tells the host the window with each acknowledgement.

/** What the output in flight should cost the terminal to parse. */
export const WINDOW_PARSE_MS = 100;
/** The smallest window: two of the host's reads, so that output keeps flowing while one is parsed. */
export const MIN_WINDOW_BYTES = 64 * 1024;
/**
 * The largest window, the host's own: more gains no output per second, since the page takes at
 * most a frame's budget a frame and the host answers an acknowledgement within a frame or two.
 */
export const MAX_WINDOW_BYTES = 768 * 1024;
/**
 * The parses a rate is measured over, in milliseconds of parsing: the page's clock may tell whole
 * milliseconds only, and single parses take less.
 */
const RATE_SPAN_MS = 32;

export interface WindowSizer {
  /** The window to tell the host, in bytes. */
  readonly window: number;
  /** Takes the cost of one parse: `bytes` took `ms`. */
  parsed(bytes: number, ms: number): void;
}

/**
 * Sizes the window from the parse rate: bytes over milliseconds of parsing, summed over parses
 * until they have taken RATE_SPAN_MS, each new rate weighed equally with the one before.
 */
export function createWindowSizer(): WindowSizer {
  let window = MAX_WINDOW_BYTES;
  let rate = Number.NaN; // bytes per millisecond
  let bytes = 0;
  let ms = 0;
  return {
    get window() {
      return window;
    },
    parsed(parsedBytes, parsedMs) {
      bytes += parsedBytes;
      ms += parsedMs;
      if (ms < RATE_SPAN_MS) return;
      const measured = bytes / ms;
      rate = Number.isNaN(rate) ? measured : (rate + measured) / 2;
      bytes = 0;
      ms = 0;
      window = Math.round(Math.min(MAX_WINDOW_BYTES, Math.max(MIN_WINDOW_BYTES, rate * WINDOW_PARSE_MS)));
    },
  };
}
