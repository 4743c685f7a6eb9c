// The page's terminals, one per pane and found by pane id: each is created with the settings in
// use, gets its pane's output and fits, takes every settings change, and is made anew when the
// scrollback size changes. What one terminal does lives in terminal-instance.ts.
import type { ITheme, Terminal } from '@xterm/xterm';

import { Disposables, listen } from '../lifecycle';
import type { Settings } from '../model/config';
import { GlyphWidths } from './glyph-widths';
import {
  acknowledge,
  INPUT_RECENT_MS,
  TerminalInstance,
  type CreateOptions,
  type PoolShare,
  type TerminalHost,
} from './terminal-instance';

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
  /** Passes text to the pane's input route as if it had been typed. */
  replayInput(id: string, data: string): void;
  focus(id: string): void;
  getSelection(id: string): string;
  clearSelection(id: string): void;
  selectAll(id: string): void;
  clear(id: string): void;
  paste(id: string, text: string): void;
}

/**
 * The longest a terminal waits at a time for the pane typed into last to take in its output:
 * the others still get a turn now and then while someone types into a flooding pane.
 */
export const YIELD_HOLD_MS = 500;

export function createTerminalPool(backend: TerminalHost): TerminalPool {
  const instances = new Map<string, TerminalInstance>();
  /** The settings and colours last used; a rebuild takes them. */
  let current: { settings: Settings; theme: ITheme } | null = null;
  /** When a key or a mouse button was last pressed anywhere on the page. */
  let lastInputAt = Number.NEGATIVE_INFINITY;
  /** The pane whose terminal took the latest key, and when. */
  let typed: { id: string; at: number } | null = null;
  /** Since when each terminal has waited for the pane typed into. */
  const heldSince = new Map<string, number>();
  const share: PoolShare = {
    userAtWork: () => performance.now() - lastInputAt < INPUT_RECENT_MS,
    yieldsTo: (id) => {
      const now = performance.now();
      const first = typed === null || typed.id === id || now - typed.at >= INPUT_RECENT_MS ? undefined : instances.get(typed.id);
      const since = heldSince.get(id) ?? now;
      if (!first || first.unparsed === 0 || now - since >= YIELD_HOLD_MS) {
        heldSince.delete(id);
        return false;
      }
      heldSince.set(id, since);
      return true;
    },
    typedInto: (id) => typed !== null && typed.id === id && performance.now() - typed.at < INPUT_RECENT_MS,
    glyphWidths: new GlyphWidths(),
  };
  /** The page's listeners that serve every terminal, there while any terminal is. */
  let pageListeners: Disposables | null = null;
  const watchPage = () => {
    if (pageListeners) return;
    pageListeners = new Disposables();
    const noteInput = () => {
      lastInputAt = performance.now();
    };
    const noteKey = (event: KeyboardEvent) => {
      noteInput();
      const target = event.target instanceof Node ? event.target : null;
      for (const instance of instances.values()) {
        if (target && instance.mount.contains(target)) typed = { id: instance.id, at: lastInputAt };
      }
    };
    pageListeners.add(listen(window, 'keydown', noteKey, { capture: true }));
    pageListeners.add(listen(window, 'mousedown', noteInput, { capture: true }));
    // A frame asked for before the page was hidden would not come until it is shown again.
    pageListeners.add(
      listen(document, 'visibilitychange', () => {
        for (const instance of instances.values()) instance.rescheduleFlush();
      }),
    );
  };

  const create = (id: string, mount: HTMLElement, options: CreateOptions) => {
    if (instances.has(id)) return;
    watchPage();
    current = { settings: options.settings, theme: options.theme };
    const instance = new TerminalInstance(id, mount, options, backend, share);
    instances.set(id, instance);
    instance.fit();
  };

  const dispose = (id: string) => {
    instances.get(id)?.dispose();
    instances.delete(id);
  };

  const term = (id: string) => instances.get(id)?.term;

  return {
    has: (id) => instances.has(id),
    get: (id) => term(id) ?? null,
    create,
    dispose,
    disposeAll: () => {
      for (const id of [...instances.keys()]) dispose(id);
      pageListeners?.dispose();
      pageListeners = null;
    },
    write: (id, data) => {
      const instance = instances.get(id);
      if (instance) instance.write(data);
      else acknowledge(backend, id, data.length); // dropped, so taken in as far as the host is concerned
    },
    fitPane: (id) => instances.get(id)?.fit(),
    scheduleFit: (id, delayMs = 16) => instances.get(id)?.scheduleFit(delayMs),
    refitAll: () => {
      for (const instance of instances.values()) instance.refit();
    },
    applySettings: (settings, theme) => {
      current = { settings, theme };
      document.documentElement.style.setProperty('--term-padding', `${settings.padding}px`);
      for (const instance of instances.values()) instance.applySettings(settings, theme);
    },
    rebuildForScrollback: (scrollback) => {
      if (!current) return;
      const base = current;
      const stale = [...instances.values()].filter((instance) => instance.term.options.scrollback !== scrollback);
      // The new terminal starts empty in the same mount; the pane's input route and title
      // callback go over to it, so typing keeps reaching the session.
      for (const old of stale) {
        dispose(old.id);
        create(old.id, old.mount, {
          settings: { ...base.settings, scrollback },
          theme: base.theme,
          onTitle: old.onTitle,
          onData: old.input,
        });
      }
    },
    replayInput: (id, data) => instances.get(id)?.input(data),
    focus: (id) => term(id)?.focus(),
    getSelection: (id) => term(id)?.getSelection() ?? '',
    clearSelection: (id) => term(id)?.clearSelection(),
    selectAll: (id) => term(id)?.selectAll(),
    clear: (id) => term(id)?.clear(),
    paste: (id, text) => instances.get(id)?.paste(text),
  };
}
