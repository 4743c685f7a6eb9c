// The window of output in flight: WINDOW_PARSE_MS of output at the rate the terminal parsed it
// lately, measured over enough parsing for a clock of whole milliseconds, within its bounds.
import { describe, expect, it } from 'vitest';

import {
  createWindowSizer,
  MAX_WINDOW_BYTES,
  MIN_WINDOW_BYTES,
  WINDOW_PARSE_MS,
} from '../../../web/src/terminal/output-window';

describe('the output window', () => {
  it.each([
    ['start at the largest', [], MAX_WINDOW_BYTES],
    ['wait for enough parsing to tell a rate', [[100000, 10]], MAX_WINDOW_BYTES],
    ['hold the target time of costly output', [[40000, 40]], 1000 * WINDOW_PARSE_MS],
    ['add up many short parses', Array(40).fill([1000, 1]), 1000 * WINDOW_PARSE_MS],
    ['add up parses the clock cannot see', [...Array(39).fill([1000, 0]), [1000, 40]], 1000 * WINDOW_PARSE_MS],
    ['shrink no further than the smallest', [[1000, 100]], MIN_WINDOW_BYTES],
    ['grow no further than the largest', [[4000000, 40]], MAX_WINDOW_BYTES],
    ['weigh a new rate with the one before', [[40000, 40], [120000, 40]], 2000 * WINDOW_PARSE_MS],
  ] as [string, [number, number][], number][])('%s', (_what, parses, window) => {
    const sizer = createWindowSizer();
    for (const [bytes, ms] of parses) sizer.parsed(bytes, ms);
    expect(sizer.window).toBe(window);
  });
});
