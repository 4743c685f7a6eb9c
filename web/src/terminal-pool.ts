// One xterm.js terminal per pane: output batched per animation frame (on a timer while the page
// is hidden), grid fitted to the pane's mount with the size sent to the host, input routed to the
// pane's session. Every output byte is acknowledged to the host once the terminal has parsed it
// (or dropped it), which is what keeps a flooding session from piling up output faster than the
// terminal takes it in.
import { FitAddon } from '@xterm/addon-fit';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { WebLinksAddon } from '@xterm/addon-web-links';
import { Terminal, type ITerminalOptions, type ITheme } from '@xterm/xterm';

import type { Backend } from './backend/types';
import type { Settings } from './model/config';
import { clampSequences } from './sequence-clamp';

/** Bytes written to one terminal per animation frame before the rest waits for the next one. */
export const FRAME_BUDGET_BYTES = 262144;
/**
 * A hidden page draws no frames, so while the window is minimized or hidden the next flush waits
 * this long on a timer instead: programs keep running and their output keeps being taken in.
 */
const HIDDEN_FLUSH_MS = 16;
/** A mount narrower or lower than this is hidden or collapsed and is never measured. */
const MIN_MOUNT_PX = 8;

export type InputRoute = (data: string) => void;

export interface CreateOptions {
  settings: Settings;
  theme: ITheme;
  onTitle?: (title: string) => void;
  onData: InputRoute;
}

interface Instance {
  id: string;
  term: Terminal;
  fit: FitAddon;
  unicode: Unicode11Addon;
  links: WebLinksAddon;
  mount: HTMLElement;
  queue: Uint8Array[];
  queued: number;
  /** Bytes written to the terminal whose parsing has not been acknowledged yet. */
  parsing: number;
  /** Cancels the flush scheduled for this terminal; null while none is. */
  cancelFlush: (() => void) | null;
  resizeTimer: ReturnType<typeof setTimeout> | null;
  lastCols: number;
  lastRows: number;
  onTitle: ((title: string) => void) | undefined;
  disposed: boolean;
}

export interface TerminalPool {
  has(id: string): boolean;
  get(id: string): Terminal | null;
  create(id: string, mount: HTMLElement, options: CreateOptions): void;
  dispose(id: string): void;
  disposeAll(): void;
  write(id: string, data: Uint8Array): void;
  fitPane(id: string): void;
  scheduleFit(id: string, delayMs?: number): void;
  refitAll(): void;
  applySettings(settings: Settings, theme: ITheme): void;
  rebuildForScrollback(scrollback: number): void;
  registerInput(id: string, route: InputRoute): void;
  replayInput(id: string, data: string): void;
  focus(id: string): void;
  getSelection(id: string): string;
  clearSelection(id: string): void;
  selectAll(id: string): void;
  clear(id: string): void;
  paste(id: string, text: string): void;
}

export function isWindowsAgent(): boolean {
  return typeof navigator !== 'undefined' && navigator.userAgent.toLowerCase().includes('windows');
}

function terminalOptions(settings: Settings, theme: ITheme): ITerminalOptions {
  return {
    fontFamily: settings.fontFamily,
    fontSize: settings.fontSize,
    lineHeight: settings.lineHeight,
    letterSpacing: settings.letterSpacing,
    cursorStyle: settings.cursorStyle as ITerminalOptions['cursorStyle'],
    cursorBlink: settings.cursorBlink,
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

const ignore = () => {};

export function createTerminalPool(
  backend: Pick<Backend, 'resize' | 'openUrl'> & Pick<Partial<Backend>, 'acknowledgeOutput'>,
): TerminalPool {
  const instances = new Map<string, Instance>();
  const inputs = new Map<string, InputRoute>();
  // Each pane's resize requests run one after another; a chain object is replaced when the pane's
  // terminal is destroyed, so requests still queued on the old chain are dropped.
  const resizeChains = new Map<string, { tail: Promise<void> }>();
  let current: { settings: Settings; theme: ITheme } | null = null;

  const acknowledge = (id: string, bytes: number) => {
    if (bytes > 0) backend.acknowledgeOutput?.(id, bytes).catch(ignore);
  };

  const live = (id: string): Instance | null => {
    const inst = instances.get(id);
    return inst && !inst.disposed ? inst : null;
  };

  const sendSize = (id: string, cols: number, rows: number) => {
    let chain = resizeChains.get(id);
    if (!chain) {
      chain = { tail: Promise.resolve() };
      resizeChains.set(id, chain);
    }
    const own = chain;
    own.tail = own.tail
      .then(() => (resizeChains.get(id) === own ? backend.resize(id, cols, rows) : undefined))
      .then(ignore, ignore);
  };

  const scheduleFlush = (inst: Instance) => {
    if (document.hidden) {
      const timer = setTimeout(() => flush(inst), HIDDEN_FLUSH_MS);
      inst.cancelFlush = () => clearTimeout(timer);
    } else {
      const frame = requestAnimationFrame(() => flush(inst));
      inst.cancelFlush = () => cancelAnimationFrame(frame);
    }
  };

  // A frame asked for before the page was hidden would not come until it is shown again.
  document.addEventListener('visibilitychange', () => {
    for (const inst of instances.values()) {
      if (inst.disposed || inst.cancelFlush === null) continue;
      inst.cancelFlush();
      scheduleFlush(inst);
    }
  });

  const flush = (inst: Instance) => {
    inst.cancelFlush = null;
    if (inst.disposed) return;
    const taken: Uint8Array[] = [];
    let budget = FRAME_BUDGET_BYTES;
    let total = 0;
    while (inst.queue.length > 0 && budget > 0) {
      const chunk = inst.queue.shift() as Uint8Array;
      taken.push(chunk);
      budget -= chunk.length;
      total += chunk.length;
    }
    inst.queued -= total;
    if (taken.length > 0) {
      inst.parsing += total;
      inst.term.write(joinChunks(taken, total), () => {
        if (inst.disposed) return; // acknowledged when it was destroyed
        inst.parsing -= total;
        acknowledge(inst.id, total);
      });
    }
    if (inst.queue.length > 0) scheduleFlush(inst);
  };

  const fitPane = (id: string) => {
    const inst = live(id);
    if (!inst) return;
    if (inst.mount.clientWidth < MIN_MOUNT_PX || inst.mount.clientHeight < MIN_MOUNT_PX) return;
    let proposed: { cols: number; rows: number } | undefined;
    try {
      proposed = inst.fit.proposeDimensions();
    } catch {
      return;
    }
    if (!proposed || !Number.isFinite(proposed.cols) || !Number.isFinite(proposed.rows)) return;
    const cols = Math.max(2, Math.floor(proposed.cols));
    const rows = Math.max(1, Math.floor(proposed.rows));
    if (cols === inst.lastCols && rows === inst.lastRows) return;
    inst.lastCols = cols;
    inst.lastRows = rows;
    try {
      inst.fit.fit();
    } catch {
      // the terminal keeps its old grid; the host still learns the size the pane has room for
    }
    sendSize(id, cols, rows);
  };

  const destroy = (id: string, keepInputRoute: boolean) => {
    const inst = instances.get(id);
    if (inst) {
      inst.disposed = true;
      inst.cancelFlush?.();
      if (inst.resizeTimer !== null) clearTimeout(inst.resizeTimer);
      inst.cancelFlush = null;
      inst.resizeTimer = null;
      acknowledge(id, inst.queued + inst.parsing);
      inst.queue = [];
      inst.queued = 0;
      inst.parsing = 0;
      try {
        inst.term.dispose();
      } catch {
        // a half-torn-down terminal is forgotten all the same
      }
    }
    instances.delete(id);
    resizeChains.delete(id);
    if (!keepInputRoute) inputs.delete(id);
  };

  const create = (id: string, mount: HTMLElement, options: CreateOptions) => {
    if (instances.has(id)) return;
    current = { settings: options.settings, theme: options.theme };
    const term = new Terminal(terminalOptions(options.settings, options.theme));
    clampSequences(term);
    const fit = new FitAddon();
    const unicode = new Unicode11Addon();
    const links = new WebLinksAddon((_event, uri) => {
      backend.openUrl(uri).catch(ignore);
    });
    term.loadAddon(fit);
    term.loadAddon(unicode);
    term.loadAddon(links);
    term.unicode.activeVersion = '11';
    term.open(mount);

    const inst: Instance = {
      id,
      term,
      fit,
      unicode,
      links,
      mount,
      queue: [],
      queued: 0,
      parsing: 0,
      cancelFlush: null,
      resizeTimer: null,
      lastCols: term.cols,
      lastRows: term.rows,
      onTitle: options.onTitle,
      disposed: false,
    };
    instances.set(id, inst);

    term.onTitleChange((title) => {
      if (!inst.disposed && title) inst.onTitle?.(title);
    });
    term.onData((data) => {
      if (inst.disposed) return;
      const route = inputs.get(id);
      if (route) route(data);
      else options.onData(data);
    });
    if (!options.settings.altScreenWheel) {
      // Full-screen programs get no wheel at all: neither cursor keys nor mouse reports.
      term.attachCustomWheelEventHandler(() => term.buffer.active.type !== 'alternate');
    }
    fitPane(id);
  };

  const replayInput = (id: string, data: string) => {
    inputs.get(id)?.(data);
  };

  return {
    has: (id) => instances.has(id),
    get: (id) => live(id)?.term ?? null,
    create,
    dispose: (id) => destroy(id, false),
    disposeAll: () => {
      for (const id of [...instances.keys()]) destroy(id, false);
    },
    write: (id, data) => {
      const inst = live(id);
      if (!inst) {
        acknowledge(id, data.length); // dropped, so taken in as far as the host is concerned
        return;
      }
      if (data.length === 0) return;
      inst.queue.push(data);
      inst.queued += data.length;
      if (inst.cancelFlush === null) scheduleFlush(inst);
    },
    fitPane,
    scheduleFit: (id, delayMs = 16) => {
      const inst = live(id);
      if (!inst) return;
      if (inst.resizeTimer !== null) clearTimeout(inst.resizeTimer);
      inst.resizeTimer = setTimeout(() => {
        inst.resizeTimer = null;
        fitPane(id);
      }, delayMs);
    },
    refitAll: () => {
      for (const inst of instances.values()) {
        inst.lastCols = -1;
        inst.lastRows = -1;
        fitPane(inst.id);
      }
    },
    applySettings: (settings, theme) => {
      current = { settings, theme };
      document.documentElement.style.setProperty('--term-padding', `${settings.padding}px`);
      const themeText = JSON.stringify(theme);
      for (const inst of instances.values()) {
        if (inst.disposed) continue;
        const { term } = inst;
        const recolour = JSON.stringify(term.options.theme ?? {}) !== themeText;
        term.options.fontFamily = settings.fontFamily;
        term.options.fontSize = settings.fontSize;
        term.options.lineHeight = settings.lineHeight;
        term.options.letterSpacing = settings.letterSpacing;
        term.options.cursorStyle = settings.cursorStyle as ITerminalOptions['cursorStyle'];
        term.options.cursorBlink = settings.cursorBlink;
        if (recolour) {
          term.options.theme = theme;
          try {
            term.clearTextureAtlas();
            term.refresh(0, term.rows - 1);
          } catch {
            // the next output redraws what this could not
          }
        }
        inst.lastCols = -1;
        inst.lastRows = -1;
        fitPane(inst.id);
      }
    },
    rebuildForScrollback: (scrollback) => {
      if (!current) return;
      const base = current;
      const stale = [...instances.values()].filter(
        (inst) => !inst.disposed && inst.term.options.scrollback !== scrollback,
      );
      for (const inst of stale) {
        const { id, mount, onTitle } = inst;
        destroy(id, true);
        create(id, mount, {
          settings: { ...base.settings, scrollback },
          theme: base.theme,
          onTitle: onTitle ?? ignore,
          onData: (data) => replayInput(id, data),
        });
      }
    },
    registerInput: (id, route) => {
      inputs.set(id, route);
    },
    replayInput,
    focus: (id) => live(id)?.term.focus(),
    getSelection: (id) => live(id)?.term.getSelection() ?? '',
    clearSelection: (id) => live(id)?.term.clearSelection(),
    selectAll: (id) => live(id)?.term.selectAll(),
    clear: (id) => live(id)?.term.clear(),
    paste: (id, text) => live(id)?.term.paste(text),
  };
}
