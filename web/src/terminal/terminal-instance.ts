// One pane's xterm.js terminal: output queued and written in one batch per animation frame (on a
// timer while the page is hidden), the grid fitted to the pane's mount with each new size sent to the
// host, and input passed to the pane's route. Every output byte is acknowledged to the host once
// the terminal has parsed it (or dropped it), with the window of output the session may have on
// its way, which is what keeps a flooding session from piling up output faster than the terminal
// takes it in.
import { FitAddon } from '@xterm/addon-fit';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { WebLinksAddon } from '@xterm/addon-web-links';
import { Terminal, type ITerminalOptions, type ITheme } from '@xterm/xterm';

import type { Backend } from '../backend/types';
import { blinkCursor } from './cursor-blink';
import { ignore } from '../helpers';
import { Disposables, listen, type Undo } from '../lifecycle';
import { internationalLinks, LINK_PATTERN } from './links';
import type { Settings } from '../model/config';
import { shareGlyphWidths, type GlyphWidths } from './glyph-widths';
import { guardOutput } from './output-guards';
import { createWindowSizer } from './output-window';
import { pastePieces, pasteSafeText } from './paste-text';
import { routeTypedInput } from './typed-input';
import { createPieceSizer, holdParsing, timeParses } from './write-pieces';

/** Bytes written to one terminal per animation frame before the rest waits for the next one. */
export const FRAME_BUDGET_BYTES = 262144;
/**
 * How long after the last key or mouse button pressed on the page batches are written in pieces.
 * With nobody typing, a batch goes in one write: the component takes in output fastest that way,
 * where pieces cost it a redraw between each (about a third less output per second in one pane).
 */
export const INPUT_RECENT_MS = 1000;
/**
 * Output at most this large, for a pane typed into with nothing else on its way in, is taken as
 * the answer to the key (its echo, a prompt): it is written at once, not at the next frame.
 */
export const ANSWER_BYTES = 4096;
/**
 * A hidden page draws no frames, so while the window is minimized or hidden the next flush waits
 * this long on a timer instead: programs keep running and their output keeps being taken in.
 */
const HIDDEN_FLUSH_MS = 16;
/** A mount narrower or lower than this is hidden or collapsed and is never measured. */
const MIN_MOUNT_PX = 8;
/**
 * A click on a link opens it once this long has passed without the next press of a double click:
 * the first click of a double or triple click, which selects the link, would open it as well.
 * Longer than the desktops' usual double-click times (400 ms in GTK, 500 ms in Windows).
 */
export const LINK_OPEN_DELAY_MS = 500;

/** Takes input for the pane's session; what it returns settles once the session has taken it. */
export type InputRoute = (data: string) => void | Promise<unknown>;

export interface CreateOptions {
  settings: Settings;
  theme: ITheme;
  onTitle?: (title: string) => void;
  /** Where the pane's input goes: keys typed, pastes and replayed text. */
  onData: InputRoute;
}

/** What a terminal needs of the back end: sizes, opened links and, where it has flow control, acknowledgements. */
export type TerminalHost = Pick<Backend, 'resize' | 'openUrl'> & Pick<Partial<Backend>, 'acknowledgeOutput'>;

/** What the pool shares with each of its terminals. */
export interface PoolShare {
  /** Whether the user is at work: a key or a mouse button pressed on the page within INPUT_RECENT_MS. */
  userAtWork(): boolean;
  /**
   * Whether this pane's output waits for another's: the user typed into that one lately and it
   * has output not yet parsed. Its answer to the key (an echo, a prompt after Ctrl+C) comes
   * behind that output, and every other terminal's parsing would hold it up further.
   */
  yieldsTo(id: string): boolean;
  /** Whether the user typed into this pane within INPUT_RECENT_MS. */
  typedInto(id: string): boolean;
  /** The widths of the characters drawn, measured once for every terminal. */
  readonly glyphWidths: GlyphWidths;
}

export function isWindowsAgent(): boolean {
  return typeof navigator !== 'undefined' && navigator.userAgent.toLowerCase().includes('windows');
}

/** The terminal options that follow the settings as they change. */
function settingOptions(settings: Settings): ITerminalOptions {
  return {
    fontFamily: settings.fontFamily,
    fontSize: settings.fontSize,
    lineHeight: settings.lineHeight,
    letterSpacing: settings.letterSpacing,
    cursorStyle: settings.cursorStyle as ITerminalOptions['cursorStyle'],
    cursorBlink: settings.cursorBlink,
  };
}

function terminalOptions(settings: Settings, theme: ITheme): ITerminalOptions {
  return {
    ...settingOptions(settings),
    cursorInactiveStyle: 'outline',
    scrollback: settings.scrollback,
    theme,
    allowProposedApi: true,
    rescaleOverlappingGlyphs: true,
    macOptionIsMeta: true,
    rightClickSelectsWord: false,
    smoothScrollDuration: 0,
    scrollOnUserInput: true,
    convertEol: false,
    ...(isWindowsAgent() ? { windowsPty: { backend: 'conpty' as const } } : {}),
  };
}

function joinChunks(chunks: Uint8Array[], total: number): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/**
 * Tells the host that `bytes` of a pane's output have been taken in, parsed or dropped, and, when
 * given, how many bytes the session may have on their way from now on.
 */
export function acknowledge(host: TerminalHost, id: string, bytes: number, window?: number): void {
  if (bytes > 0) host.acknowledgeOutput?.(id, bytes, window).catch(ignore);
}

/**
 * The component's renderer keeps the last selection it drew and draws it again whenever it lays
 * out its grid anew (a resize, a font change), after the selection itself has gone. Whenever the
 * selection layer is drawn with no selection, it is emptied and the rows are drawn without it.
 */
function dropStaleSelection(term: Terminal): Undo {
  const layer = term.element?.querySelector('.xterm-selection');
  if (!layer) return () => {};
  const observer = new MutationObserver(() => {
    if (term.hasSelection() || layer.firstChild === null) return;
    layer.replaceChildren();
    term.clearSelection();
  });
  observer.observe(layer, { childList: true });
  return () => observer.disconnect();
}

export class TerminalInstance {
  readonly term: Terminal;
  readonly input: InputRoute;
  readonly onTitle: ((title: string) => void) | undefined;
  private readonly fitAddon = new FitAddon();
  /** The flush and fit timers and the page listener; ended with the terminal. */
  private readonly owned = new Disposables();
  private queue: Uint8Array[] = [];
  private queued = 0;
  /** Bytes taken from the queue whose parsing has not been acknowledged yet. */
  private parsing = 0;
  /**
   * Batches taken from the queue and going to the terminal in pieces, oldest first: the next
   * piece is handed over once the one before is parsed, at the size its cost calls for.
   */
  private batches: Uint8Array[] = [];
  /** How far the oldest of `batches` has been handed over. */
  private batchAt = 0;
  private readonly pieces = createPieceSizer();
  private readonly window = createWindowSizer();
  /** The redraw of rows drawn with characters not yet measured; null while none is asked for. */
  private cancelRedraw: Undo | null = null;
  /** Cancels the flush scheduled for this terminal; null while none is. */
  private cancelFlush: Undo | null = null;
  private cancelFit: Undo | null = null;
  /** The grid last sent to the host; −1 makes the next fit send whatever grid it finds. */
  private lastCols: number;
  private lastRows: number;
  /** The pane's resize requests, run one after another; those still waiting when it is destroyed are dropped. */
  private resizes: Promise<void> = Promise.resolve();
  /**
   * The last piece of the pastes still going to the session, or null: a paste goes piece by
   * piece, each once the one before is taken, and input typed meanwhile follows it.
   */
  private pasting: Promise<void> | null = null;
  private disposed = false;

  /** Makes the terminal and opens it in `mount`; the caller fits it once it is in place. */
  constructor(
    readonly id: string,
    readonly mount: HTMLElement,
    options: CreateOptions,
    private readonly host: TerminalHost,
    private readonly page: PoolShare,
  ) {
    this.input = options.onData;
    this.onTitle = options.onTitle;
    const term = new Terminal(terminalOptions(options.settings, options.theme));
    guardOutput(term);
    timeParses(term, (bytes, ms) => {
      this.pieces.parsed(bytes, ms);
      this.window.parsed(bytes, ms);
    });
    holdParsing(term, () => !this.disposed && this.page.yieldsTo(this.id));
    this.term = term;
    term.loadAddon(this.fitAddon);
    term.loadAddon(new Unicode11Addon());
    const openLink = this.linkOpener(host);
    term.loadAddon(new WebLinksAddon(openLink, { urlRegex: LINK_PATTERN }));
    term.registerLinkProvider(internationalLinks(term, openLink));
    term.unicode.activeVersion = '11';
    term.open(mount);
    shareGlyphWidths(term, page.glyphWidths, () => this.redrawMeasured());
    this.owned.add(blinkCursor(term));
    this.lastCols = term.cols;
    this.lastRows = term.rows;

    term.onTitleChange((title) => {
      if (!this.disposed && title) this.onTitle?.(title);
    });
    this.owned.add(routeTypedInput(term));
    term.onData((data) => {
      if (!this.disposed) this.send(data);
    });
    // The web view pastes by itself too (Shift+Insert): such a paste goes the way of every other.
    this.owned.add(
      listen(
        mount,
        'paste',
        (event) => {
          event.preventDefault();
          event.stopPropagation();
          const text = (event as ClipboardEvent).clipboardData?.getData('text/plain') ?? '';
          if (text !== '') this.paste(text);
        },
        true,
      ),
    );
    this.owned.add(dropStaleSelection(term));
    if (!options.settings.altScreenWheel) {
      // Full-screen programs get no wheel at all: neither cursor keys nor mouse reports.
      term.attachCustomWheelEventHandler(() => term.buffer.active.type !== 'alternate');
    }
  }

  /**
   * What a click on a link does: opens it, unless the release ended a selection (a drag, or the
   * second or third click of a double or triple click, which select); a click that a second one
   * follows is the start of a double click, so a click opens only after LINK_OPEN_DELAY_MS.
   */
  private linkOpener(host: TerminalHost): (event: MouseEvent, uri: string) => void {
    /** The latest click's opening, which the second press of a double click cancels. */
    let pending: Undo | null = null;
    this.owned.add(
      listen(
        this.mount,
        'mousedown',
        (event) => {
          if ((event as MouseEvent).detail > 1) pending?.();
        },
        true,
      ),
    );
    return (event, uri) => {
      if (event.detail > 1 || this.term.hasSelection()) return;
      pending = this.owned.timeout(() => {
        pending = null;
        host.openUrl(uri).catch(ignore);
      }, LINK_OPEN_DELAY_MS);
    };
  }

  /**
   * Pastes text as the terminal does (line ends as CR, bracketed when the program asked for it),
   * made safe first, in pieces behind any paste still going.
   */
  paste(text: string): void {
    if (this.disposed) return;
    const pieces = pastePieces(pasteSafeText(text), this.term.modes.bracketedPasteMode);
    if (pieces.length === 0) return;
    this.term.scrollToBottom();
    this.queueInput(pieces);
  }

  /** Sends input at once, or behind the paste going. */
  private send(data: string): void {
    if (this.pasting) this.queueInput([data]);
    else void this.input(data);
  }

  /**
   * Sends `pieces` one after another behind what is queued. They go on after the terminal is
   * destroyed: a terminal rebuilt for a new scrollback keeps its session, which must not be left
   * inside a paste that never ends; a closed pane's session refuses them.
   */
  private queueInput(pieces: string[]): void {
    let tail = this.pasting ?? Promise.resolve();
    for (const piece of pieces) tail = tail.then(() => this.input(piece)).then(ignore, ignore);
    const last = tail;
    this.pasting = last;
    void last.then(() => {
      if (this.pasting === last) this.pasting = null;
    });
  }

  /** Output queued or handed to the terminal and not yet parsed, in bytes. */
  get unparsed(): number {
    return this.queued + this.parsing;
  }

  /**
   * Queues output for the next flush; a pane's answer to a key typed into it goes in at once.
   * Waiting for the next frame, behind the drawing of every busy pane, cost a key's echo a
   * frame and often more.
   */
  write(data: Uint8Array): void {
    if (data.length === 0) return;
    const answer = this.unparsed === 0 && data.length <= ANSWER_BYTES && !document.hidden && this.page.typedInto(this.id);
    this.queue.push(data);
    this.queued += data.length;
    if (this.cancelFlush !== null) return;
    if (answer) this.flush();
    else this.scheduleFlush();
  }

  /**
   * One frame's batch: whole arrays from the front of the queue until the frame budget is reached
   * or passed (an array larger than the budget goes whole), joined, and written in one write, or,
   * while the user is at work, in pieces (and, after batches still going in pieces, behind them);
   * each batch is acknowledged once its last piece has been parsed.
   */
  private flush(): void {
    this.cancelFlush = null;
    if (this.disposed) return;
    if (this.page.yieldsTo(this.id)) {
      this.scheduleFlush();
      return;
    }
    const taken: Uint8Array[] = [];
    let budget = FRAME_BUDGET_BYTES;
    let total = 0;
    while (this.queue.length > 0 && budget > 0) {
      const chunk = this.queue.shift() as Uint8Array;
      taken.push(chunk);
      budget -= chunk.length;
      total += chunk.length;
    }
    this.queued -= total;
    if (taken.length > 0) {
      this.parsing += total;
      const batch = joinChunks(taken, total);
      if (this.batches.length > 0 || this.page.userAtWork()) {
        this.batches.push(batch);
        if (this.batches.length === 1) this.writePiece();
      } else {
        this.term.write(batch, () => this.parsed(total));
      }
    }
    if (this.queue.length > 0) this.scheduleFlush();
  }

  /**
   * Hands the terminal the next piece of the oldest batch going in pieces, or, once the user is no
   * longer at work, the rest of it in one write.
   */
  private writePiece(): void {
    const batch = this.batches[0];
    const at = this.batchAt;
    const end = this.page.userAtWork() ? Math.min(batch.length, at + this.pieces.size) : batch.length;
    const piece = at === 0 && end === batch.length ? batch : batch.subarray(at, end);
    this.batchAt = end;
    this.term.write(piece, () => {
      if (this.disposed) return;
      if (end === batch.length) {
        this.batches.shift();
        this.batchAt = 0;
        this.parsed(batch.length);
      }
      if (this.batches.length > 0) this.writePiece();
    });
  }

  /** Acknowledges bytes of output the terminal has parsed. */
  private parsed(bytes: number): void {
    if (this.disposed) return; // acknowledged when it was destroyed
    this.parsing -= bytes;
    acknowledge(this.host, this.id, bytes, this.window.window);
  }

  /** Draws the rows again in the next frame, once the characters drawn unmeasured can be measured. */
  private redrawMeasured(): void {
    if (this.cancelRedraw !== null) return;
    this.cancelRedraw = this.owned.frame(() => {
      this.cancelRedraw = null;
      this.term.refresh(0, this.term.rows - 1);
    });
  }

  private scheduleFlush(): void {
    this.cancelFlush = document.hidden
      ? this.owned.timeout(() => this.flush(), HIDDEN_FLUSH_MS)
      : this.owned.frame(() => this.flush());
  }

  /** Asks again for a flush already asked for, now that the page has been hidden or shown. */
  rescheduleFlush(): void {
    if (this.cancelFlush === null) return;
    this.cancelFlush();
    this.scheduleFlush();
  }

  /** Fits the grid to the mount and sends the size to the host when the grid changed. */
  fit(): void {
    if (this.disposed) return;
    if (this.mount.clientWidth < MIN_MOUNT_PX || this.mount.clientHeight < MIN_MOUNT_PX) return;
    let proposed: { cols: number; rows: number } | undefined;
    try {
      proposed = this.fitAddon.proposeDimensions();
    } catch {
      return;
    }
    if (!proposed || !Number.isFinite(proposed.cols) || !Number.isFinite(proposed.rows)) return;
    const cols = Math.max(2, Math.floor(proposed.cols));
    const rows = Math.max(1, Math.floor(proposed.rows));
    if (cols === this.lastCols && rows === this.lastRows) return;
    this.lastCols = cols;
    this.lastRows = rows;
    try {
      this.fitAddon.fit();
    } catch {
      // the terminal keeps its old grid; the host still learns the size the pane has room for
    }
    this.sendSize(cols, rows);
  }

  /** Fits and sends the size even when the grid has not changed. */
  refit(): void {
    this.lastCols = -1;
    this.lastRows = -1;
    this.fit();
  }

  /** Fits once `delayMs` have passed without a newer request. */
  scheduleFit(delayMs: number): void {
    this.cancelFit?.();
    this.cancelFit = this.owned.timeout(() => {
      this.cancelFit = null;
      this.fit();
    }, delayMs);
  }

  private sendSize(cols: number, rows: number): void {
    this.resizes = this.resizes
      .then(() => (this.disposed ? undefined : this.host.resize(this.id, cols, rows)))
      .then(ignore, ignore);
  }

  /** Takes changed settings and colours, then refits; the scrollback and the wheel stay as created. */
  applySettings(settings: Settings, theme: ITheme): void {
    const { term } = this;
    const recolour = JSON.stringify(term.options.theme ?? {}) !== JSON.stringify(theme);
    Object.assign(term.options, settingOptions(settings));
    if (recolour) {
      term.options.theme = theme;
      try {
        term.clearTextureAtlas();
        term.refresh(0, term.rows - 1);
      } catch {
        // the next output redraws what this could not
      }
    }
    this.refit();
  }

  /** Destroys the terminal; output still queued or unparsed counts as taken in. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.owned.dispose();
    this.cancelFlush = null;
    this.cancelFit = null;
    this.cancelRedraw = null;
    acknowledge(this.host, this.id, this.queued + this.parsing);
    this.queue = [];
    this.queued = 0;
    this.parsing = 0;
    this.batches = [];
    try {
      this.term.dispose();
    } catch {
      // a half-torn-down terminal is forgotten all the same
    }
  }
}
