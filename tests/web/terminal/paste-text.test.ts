import { describe, expect, it } from 'vitest';

import { pastePieces, pasteSafeText } from '../../../web/src/terminal/paste-text';

describe('text made safe to paste', () => {
  it.each([
    ['an end marker and what would run after it', 'true\x1b[201~; touch x\r', 'true; touch x\r'],
    ['the 8-bit end marker', 'a\x9b201~b', 'ab'],
    ['an ESC before an end marker', '\x1b\x1b[201~', ''],
    ['an end marker inside another', '\x1b[20\x1b[201~1~', '[201~'],
    ['a start marker and other sequences', '\x1b[200~\x1b[31mred\x9bm\x1b', '[200~[31mredm'],
    ['line ends, tabs, other controls and Unicode', 'a\r\nb\n\tc\x07 é 塔 🙂 \u2028', 'a\r\nb\n\tc\x07 é 塔 🙂 \u2028'],
  ])('%s', (_what, text, safe) => {
    expect(pasteSafeText(text)).toBe(safe);
  });
});

describe('a paste in pieces', () => {
  it('frames the whole text once and turns line ends into CR', () => {
    expect(pastePieces('a\r\nb\nc', true, 3)).toEqual(['\x1b[200~a\rb', '\rc\x1b[201~']);
    expect(pastePieces('a\nb', false, 3)).toEqual(['a\rb']);
    expect(pastePieces('', true)).toEqual([]);
  });

  it('cuts no surrogate pair in two', () => {
    const pieces = pastePieces('ab🙂🙂c', false, 3);
    expect(pieces).toEqual(['ab', '🙂', '🙂c']);
  });
});
