// Piece sizes from parse costs: a piece takes about the target time at the latest cost per byte,
// within the smallest and largest piece, growing by at most twice what was measured. And the hold
// on a real terminal's parsing, which lets another pane's output go first.
import { Terminal } from '@xterm/xterm';
import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  createPieceSizer,
  holdParsing,
  MAX_PIECE_BYTES,
  MIN_PIECE_BYTES,
  PIECE_TARGET_MS,
} from '../../../web/src/terminal/write-pieces';

describe('piece sizes', () => {
  it.each([
    ['start at the largest piece', [], MAX_PIECE_BYTES],
    ['keep the largest piece for plain output', [[MAX_PIECE_BYTES, 2]], MAX_PIECE_BYTES],
    ['shrink at once to what takes the target time', [[MAX_PIECE_BYTES, 512]], (MAX_PIECE_BYTES * PIECE_TARGET_MS) / 512],
    ['shrink no further than the smallest piece', [[MAX_PIECE_BYTES, 60000]], MIN_PIECE_BYTES],
    ['learn from a whole batch written at once', [[262144, 256]], 8192],
    ['grow to twice a cheap piece', [[MAX_PIECE_BYTES, 4000], [256, 0]], 512],
    ['grow on a clock too coarse to see the parse', [[MAX_PIECE_BYTES, 4000], [64, 0], [128, 0]], 256],
    ['pass over parses too short to tell', [[MAX_PIECE_BYTES, 512], [MIN_PIECE_BYTES - 1, 1000]], 256],
    ['stay put after a cheap short tail', [[10, 0], [200, 0]], MAX_PIECE_BYTES],
  ] as [string, [number, number][], number][])('%s', (_what, parses, size) => {
    const sizer = createPieceSizer();
    for (const [bytes, ms] of parses) sizer.parsed(bytes, ms);
    expect(sizer.size).toBe(size);
  });
});

describe('holding a terminal\'s parsing', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('keeps what is written waiting, in order, while held, and parses it once let go', async () => {
    vi.useFakeTimers();
    const term = new Terminal({ cols: 20, rows: 3, allowProposedApi: true });
    let held = true;
    holdParsing(term, () => held);
    const parsed: string[] = [];
    term.write('one ', () => parsed.push('one'));
    term.write('two', () => parsed.push('two'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(parsed).toEqual([]);
    held = false;
    await vi.advanceTimersByTimeAsync(100);
    expect(parsed).toEqual(['one', 'two']);
    expect(term.buffer.active.getLine(0)?.translateToString(true)).toBe('one two');
    term.dispose();
  });
});
