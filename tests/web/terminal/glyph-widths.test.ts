// @vitest-environment happy-dom
// The shared glyph widths in the renderer of a real xterm.js terminal (the installed version), with a
// canvas and a clock of the test's own: happy-dom lays nothing out and has no canvas.
import { Terminal } from '@xterm/xterm';
import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  GlyphWidths,
  MAX_GLYPH_WIDTHS,
  MEASURE_MS_PER_FRAME,
  MIN_MEASURE_MS,
  shareGlyphWidths,
} from '../../../web/src/terminal/glyph-widths';

interface Cache {
  get(chars: string, bold: boolean, italic: boolean): number;
  clear(): void;
  _measure(chars: string, variant: number): number;
}
const cacheOf = (term: Terminal): Cache =>
  (term as unknown as { _core: { _renderService: { _renderer: { value: { _widthCache: Cache } } } } })._core
    ._renderService._renderer.value._widthCache;

/** A canvas on which every character is 7.5 px wide, and "ل" (which joins) 9 px alone and 6 px in a run. */
const fakeCanvas = () =>
  vi.fn((_font: string, text: string) => {
    const joined = text.split('ل').length > 2 ? 6 : 9;
    return [...text].reduce((sum, c) => sum + (c === 'ل' ? joined : 7.5), 0);
  });
let canvasWidth = fakeCanvas();

const terms: Terminal[] = [];
afterEach(() => {
  for (const term of terms.splice(0)) term.dispose();
  canvasWidth = fakeCanvas();
});

/** Opened terminals that share `widths`, each with its renderer's own measurement replaced by a spy. */
function opened(widths: GlyphWidths, count = 1) {
  return Array.from({ length: count }, () => {
    const mount = document.createElement('div');
    document.body.appendChild(mount);
    const term = new Terminal({ allowProposedApi: true, fontFamily: 'monospace', fontSize: 14 });
    terms.push(term);
    term.open(mount);
    // Where the page lays the character out, in the renderer's own way: 11 px here.
    const own = cacheOf(term);
    const byLayout = vi.spyOn(own, '_measure').mockReturnValue(11);
    const redraw = vi.fn();
    expect(shareGlyphWidths(term, widths, redraw)).toBe(true);
    return { term, cache: cacheOf(term), byLayout, redraw };
  });
}

describe('the shared glyph widths', () => {
  it('take the renderer\'s place and measure each character once for every terminal, on the canvas', () => {
    const widths = new GlyphWidths({ now: () => 0, canvasWidth });
    const [a, b] = opened(widths, 2);
    expect(a.cache).not.toBe(b.cache);
    for (const c of ['W', 'é', '中', 'ŉ']) expect(a.cache.get(c, false, false)).toBe(7.5);
    const measured = canvasWidth.mock.calls.length;
    for (const c of ['W', 'é', '中', 'ŉ']) expect(b.cache.get(c, false, false)).toBe(7.5);
    expect(canvasWidth.mock.calls.length).toBe(measured);
    // Bold and italic are measured in their own font.
    expect(b.cache.get('é', true, true)).toBe(7.5);
    expect(canvasWidth).toHaveBeenLastCalledWith('italic bold 14px monospace', 'é');
    expect(a.byLayout).not.toHaveBeenCalled();
    expect(a.redraw).not.toHaveBeenCalled();
  });

  it('measure what changes beside itself, and a cell of several code points, as the renderer does, by layout', () => {
    const widths = new GlyphWidths({ now: () => 0, canvasWidth });
    const [{ cache, byLayout }] = opened(widths);
    expect(cache.get('ل', false, false)).toBe(11);
    expect(byLayout).toHaveBeenCalledWith('ل', 0);
    expect(cache.get('e\u0301', false, false)).toBe(11);
    expect(byLayout).toHaveBeenCalledWith('e\u0301', 0);
    expect(cache.get('\u{1F600}', false, false)).toBe(7.5);
    expect(byLayout).toHaveBeenCalledTimes(2);
  });

  it('spend at most a frame\'s allowance, by the clock, and draw the rest as wide as its cells, then measure it', () => {
    // Each canvas measurement takes 0.5 ms here, one by layout 2 ms.
    let now = 0;
    const widths = new GlyphWidths({ now: () => now, canvasWidth: (font, text) => ((now += 0.25), canvasWidth(font, text)) });
    const [{ cache, redraw, byLayout }] = opened(widths);
    byLayout.mockImplementation(() => ((now += 2), 11));
    const cell = cache.get('W', false, false);
    const perFrame = MEASURE_MS_PER_FRAME / 0.5;
    for (let i = 1; i < perFrame; i++) cache.get(String.fromCodePoint(0x4e00 + i), false, false);
    expect(redraw).not.toHaveBeenCalled();
    // The frame's allowance is spent: a wide character waits as two cells, a joining one as one.
    expect(cache.get('龍', false, false)).toBe(2 * cell);
    expect(cache.get('ل', false, false)).toBe(cell);
    expect(redraw).toHaveBeenCalledTimes(2);
    expect(byLayout).not.toHaveBeenCalled();
    now += 16;
    expect(cache.get('龍', false, false)).toBe(7.5);
    expect(cache.get('ل', false, false)).toBe(11);
    expect(redraw).toHaveBeenCalledTimes(2);
    // A measurement by layout costs its share of the next frame's allowance.
    now += 16;
    byLayout.mockClear();
    canvasWidth.mockImplementation((_font, text) => (text.length === 1 ? 9 : 6 * [...text].length));
    for (let i = 1; i <= 10; i++) cache.get(String.fromCodePoint(0x600 + i), false, false);
    expect(byLayout).toHaveBeenCalledTimes(Math.ceil(MEASURE_MS_PER_FRAME / 2.5));
  });

  it('count a measurement the clock does not see as costing something', () => {
    const widths = new GlyphWidths({ now: () => 0, canvasWidth });
    const [{ cache }] = opened(widths);
    cache.get('W', false, false);
    for (let i = 0; i < 2 * (MEASURE_MS_PER_FRAME / MIN_MEASURE_MS); i++) cache.get(String.fromCodePoint(0x4e00 + i), false, false);
    expect(canvasWidth.mock.calls.length).toBe(2 * Math.ceil(MEASURE_MS_PER_FRAME / MIN_MEASURE_MS));
  });

  it('keep at most MAX_GLYPH_WIDTHS a font, forgetting the oldest first', () => {
    let now = 0;
    const widths = new GlyphWidths({ now: () => (now += 16), canvasWidth });
    const [{ cache }] = opened(widths);
    for (let i = 0; i <= MAX_GLYPH_WIDTHS; i++) cache.get(String.fromCodePoint(0x4e00 + i), false, false);
    canvasWidth.mockClear();
    cache.get(String.fromCodePoint(0x4e00 + MAX_GLYPH_WIDTHS), false, false);
    expect(canvasWidth).not.toHaveBeenCalled();
    cache.get(String.fromCodePoint(0x4e00), false, false);
    expect(canvasWidth).toHaveBeenCalled();
  });

  it('are measured anew for every terminal of the font once one renderer clears them', () => {
    const widths = new GlyphWidths({ now: () => 0, canvasWidth });
    const [a, b] = opened(widths, 2);
    a.cache.get('中', false, false);
    b.cache.clear();
    canvasWidth.mockClear();
    a.cache.get('中', false, false);
    expect(canvasWidth).toHaveBeenCalled();
  });

  it('leave a terminal without a canvas measuring by layout, within the allowance', () => {
    let now = 0;
    const widths = new GlyphWidths({ now: () => now, canvasWidth: null });
    const [{ cache, byLayout, redraw }] = opened(widths);
    byLayout.mockImplementation(() => ((now += 1), 11));
    expect(cache.get('W', false, false)).toBe(11);
    for (let i = 1; i <= 2 * MEASURE_MS_PER_FRAME; i++) cache.get(String.fromCodePoint(0x4e00 + i), false, false);
    expect(byLayout).toHaveBeenCalledTimes(MEASURE_MS_PER_FRAME);
    expect(redraw).toHaveBeenCalled();
  });
});
