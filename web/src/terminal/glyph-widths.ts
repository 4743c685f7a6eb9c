// The widths of the characters the terminals draw. xterm.js's DOM renderer lines each glyph up
// with its cells by a letter spacing worked out from the glyph's width, which it measures the
// first time it draws the character: it puts the character into a hidden element and reads the
// element's width. Each such read lays the page out, with the rows just built, and has the
// engine look for a fallback font: half a millisecond and more a character, so output full of
// characters never drawn before (random bytes bring a thousand and more a second) held the page
// for a second at a time, and every terminal kept a cache of its own that grew without end.
//
// Here every terminal shares one bounded set of widths, measured on a canvas, which lays nothing
// out. What the canvas cannot measure as the page draws it (a character whose width changes beside
// itself: a script that joins its letters, a font that kerns; a cell of several code points) is
// measured the renderer's own way.
// A frame spends at most MEASURE_MS_PER_FRAME measuring, by the clock: a character in a font the
// engine must first find costs milliseconds even on the canvas. A character left over is drawn as
// wide as its cells for that frame, and its rows are drawn again once it has been measured.
//
// This is the one adapter to the renderer's width cache: it touches the terminal's
// `_core._renderService._renderer.value._widthCache` (replaced, with its `get`, `clear`, `setFont`
// and `dispose`, and its `_measure` kept for the characters above) and
// `_core.unicodeService.getStringCellWidth`. A terminal without them (a stand-in, another
// renderer) keeps its own cache.
import type { Terminal } from '@xterm/xterm';

/** The widths kept for one font; the oldest measured goes first when a new one would pass it. */
export const MAX_GLYPH_WIDTHS = 8192;
/** Fonts whose widths are kept: the terminals share one, and a settings change brings another. */
const MAX_FONTS = 4;
/** What the page may spend measuring in one frame, in milliseconds. */
export const MEASURE_MS_PER_FRAME = 4;
/**
 * What one measurement costs at least: the page's clock may tick in whole milliseconds, and a
 * frame measures at most MEASURE_MS_PER_FRAME / MIN_MEASURE_MS characters however fast they go.
 */
export const MIN_MEASURE_MS = 1 / 64;
/** How long a frame's allowance lasts. */
const FRAME_MS = 16;
/** The renderer measures a character repeated this often, and reads the width in whole pixels. */
const REPEAT = 32;

/** The font settings the renderer measures with, as it gives them to its cache. */
export interface FontSettings {
  family: string;
  size: number;
  weight: string | number;
  weightBold: string | number;
}

/** A character's variant, as the renderer numbers them: bold 1, italic 2. */
type Variant = 0 | 1 | 2 | 3;

/** The widths measured in one font. */
class FontWidths {
  /** The regular variant of the first 256 code points, which nearly all output is; NaN where not measured. */
  readonly latin = new Float32Array(256).fill(Number.NaN);
  /** Every other character and variant, keyed by the characters and the variant's number. */
  readonly other = new Map<string, number>();
  /** The canvas font of each variant. */
  readonly canvasFonts: readonly string[];

  constructor(font: FontSettings) {
    const weight = (variant: number) => String(variant & 1 ? font.weightBold : font.weight);
    this.canvasFonts = [0, 1, 2, 3].map(
      (variant) => `${variant & 2 ? 'italic ' : ''}${weight(variant)} ${font.size}px ${font.family}`,
    );
  }

  lookup(chars: string, variant: Variant): number | undefined {
    if (variant === 0 && chars.length === 1) {
      const code = chars.charCodeAt(0);
      if (code < 256) {
        const width = this.latin[code];
        return Number.isNaN(width) ? undefined : width;
      }
    }
    return this.other.get(chars + variant);
  }

  /** Forgets every width: the engine now draws the font at another size or resolution. */
  reset(): void {
    this.latin.fill(Number.NaN);
    this.other.clear();
  }

  store(chars: string, variant: Variant, width: number): void {
    if (variant === 0 && chars.length === 1 && chars.charCodeAt(0) < 256) {
      this.latin[chars.charCodeAt(0)] = width;
      return;
    }
    if (this.other.size >= MAX_GLYPH_WIDTHS) this.other.delete(this.other.keys().next().value as string);
    this.other.set(chars + variant, width);
  }
}

/** Measures a character the renderer's way, in the terminal's own hidden element. */
export type LayoutMeasure = (chars: string, variant: Variant) => number;

/** How the widths are measured: the clock the allowance runs on, and the canvas. */
export interface Measuring {
  now(): number;
  /** The width of `text` in `font` (a CSS font) as a canvas draws it, or null where there is no canvas. */
  canvasWidth: ((font: string, text: string) => number) | null;
}

/** Measures on a canvas of the page's own; null where the page has none. */
function pageCanvas(): Measuring['canvasWidth'] {
  const context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  if (!context) return null;
  let font = '';
  return (wanted, text) => {
    if (wanted !== font) {
      context.font = wanted;
      font = wanted;
    }
    return context.measureText(text).width;
  };
}

/** One set of measured widths for every terminal of the page, and what a frame may spend on more. */
export class GlyphWidths {
  private readonly fonts = new Map<string, FontWidths>();
  private readonly measuring: Measuring;
  private frameStart = Number.NEGATIVE_INFINITY;
  private spent = 0;

  constructor(measuring: Partial<Measuring> = {}) {
    this.measuring = {
      now: measuring.now ?? (() => performance.now()),
      canvasWidth: 'canvasWidth' in measuring ? (measuring.canvasWidth ?? null) : pageCanvas(),
    };
  }

  /** The widths of `font`, made when first asked for. */
  widthsOf(font: FontSettings): FontWidths {
    const key = JSON.stringify([font.family, font.size, font.weight, font.weightBold]);
    let widths = this.fonts.get(key);
    if (!widths) {
      if (this.fonts.size >= MAX_FONTS) this.fonts.delete(this.fonts.keys().next().value as string);
      widths = new FontWidths(font);
      this.fonts.set(key, widths);
    }
    return widths;
  }

  /**
   * The width of `chars` in `widths`' font, measured now, or undefined when this frame's
   * allowance is spent. `force` measures whatever the allowance says.
   */
  measure(widths: FontWidths, chars: string, variant: Variant, byLayout: LayoutMeasure, force = false): number | undefined {
    const known = widths.lookup(chars, variant);
    if (known !== undefined) return known;
    if (!force && !this.affordable()) return undefined;
    const started = this.measuring.now();
    const canvas = this.measuring.canvasWidth;
    const onPage = canvas && oneCodePoint(chars) ? onCanvas(canvas, widths.canvasFonts[variant], chars) : undefined;
    const width = onPage ?? byLayout(chars, variant);
    this.spent += Math.max(MIN_MEASURE_MS, this.measuring.now() - started);
    if (width > 0) widths.store(chars, variant, width);
    return width;
  }

  /** Whether this frame has some of its allowance left. */
  private affordable(): boolean {
    const now = this.measuring.now();
    if (now - this.frameStart >= FRAME_MS) {
      this.frameStart = now;
      this.spent = 0;
    }
    return this.spent < MEASURE_MS_PER_FRAME;
  }
}

/**
 * Whether `chars` is one code point. A cell of several (marks on a letter, emoji joined into one)
 * is drawn in the font the page picks for the whole cell, which the canvas does not pick for it.
 */
const oneCodePoint = (chars: string) => chars.length === 1 || (chars.length === 2 && (chars.codePointAt(0) as number) > 0xffff);

/**
 * The width the renderer would read for `chars` (their run's width in whole pixels, over its
 * length), or undefined when that depends on the characters around them, which the canvas,
 * shaping with kerning on, cannot show the way the renderer's element does.
 */
function onCanvas(canvasWidth: NonNullable<Measuring['canvasWidth']>, font: string, chars: string): number | undefined {
  const run = canvasWidth(font, chars.repeat(REPEAT));
  const alone = canvasWidth(font, chars);
  if (Math.abs(run - alone * REPEAT) > 0.25) return undefined;
  return Math.round(run) / REPEAT;
}

/** The renderer's width cache, as far as it is used here. */
interface WidthCache {
  get(chars: string, bold: boolean | number, italic: boolean | number): number;
  clear(): void;
  setFont(family: string, size: number, weight: string | number, weightBold: string | number): void;
  dispose(): void;
  _measure(chars: string, variant: Variant): number;
}

interface RendererCore {
  _renderService: { _renderer: { value?: { _widthCache?: Partial<WidthCache> } } };
  unicodeService: { getStringCellWidth(text: string): number };
}

const isWidthCache = (cache: Partial<WidthCache> | undefined): cache is WidthCache =>
  ['get', 'clear', 'setFont', 'dispose', '_measure'].every(
    (name) => typeof (cache as Record<string, unknown> | undefined)?.[name] === 'function',
  );

/**
 * Gives the opened terminal's renderer the page's shared widths in place of its own cache.
 * `redraw` is called when a frame drew characters not yet measured, as wide as their cells:
 * their rows are to be drawn again in a later frame. Answers whether the renderer took them.
 */
export function shareGlyphWidths(term: Terminal, shared: GlyphWidths, redraw: () => void): boolean {
  const core = (term as unknown as { _core?: Partial<RendererCore> })._core;
  const renderer = core?._renderService?._renderer?.value;
  const own = renderer?._widthCache;
  const unicode = core?.unicodeService;
  if (!renderer || !isWidthCache(own) || typeof unicode?.getStringCellWidth !== 'function') return false;
  let widths = shared.widthsOf({
    family: term.options.fontFamily ?? '',
    size: term.options.fontSize ?? 0,
    weight: term.options.fontWeight ?? 'normal',
    weightBold: term.options.fontWeightBold ?? 'bold',
  });
  const byLayout: LayoutMeasure = (chars, variant) => own._measure(chars, variant);
  const cache: WidthCache = {
    get(chars, bold, italic) {
      const variant = ((bold ? 1 : 0) | (italic ? 2 : 0)) as Variant;
      const width = shared.measure(widths, chars, variant, byLayout);
      if (width !== undefined) return width;
      redraw();
      const cell = shared.measure(widths, 'W', 0, byLayout, true) ?? 0;
      return cell * Math.max(1, unicode.getStringCellWidth(chars));
    },
    // The renderer clears its cache when the page's resolution or the font's cell size changes,
    // which changes them for every terminal drawing in that font.
    clear() {
      own.clear();
      widths.reset();
    },
    setFont(family, size, weight, weightBold) {
      own.setFont(family, size, weight, weightBold);
      widths = shared.widthsOf({ family, size, weight, weightBold });
    },
    dispose: () => own.dispose(),
    _measure: byLayout,
  };
  renderer._widthCache = cache;
  return true;
}
