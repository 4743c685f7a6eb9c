// Stand-ins for xterm.js and its add-ons at the module boundary, so the pool's own logic (batching,
// fit limits, resize chaining, rebuilds) can be driven without a real renderer. Each test file that
// uses them calls `vi.mock` for the four packages with these classes.
import type { ITheme } from '@xterm/xterm';

type Listener<T> = (value: T) => void;

export class FakeTerminal {
  static all: FakeTerminal[] = [];
  cols = 80;
  rows = 24;
  options: Record<string, unknown> & { theme?: ITheme; scrollback?: number };
  buffer = { active: { type: 'normal' as 'normal' | 'alternate' } };
  unicode = { activeVersion: '6' };
  element: HTMLElement | null = null;
  writes: Uint8Array[] = [];
  modes = { bracketedPasteMode: false };
  scrolledToBottom = 0;
  selection = '';
  addons: unknown[] = [];
  wheelHandler: ((e: WheelEvent) => boolean) | null = null;
  linkProviders: unknown[] = [];
  refreshes = 0;
  atlasClears = 0;
  disposed = false;
  focused = 0;
  cleared = 0;
  private titleListeners: Listener<string>[] = [];
  private dataListeners: Listener<string>[] = [];

  constructor(options: Record<string, unknown> = {}) {

    this.options = { ...options };
    FakeTerminal.all.push(this);
  }
  loadAddon(addon: { activate?(t: FakeTerminal): void }) {
    this.addons.push(addon);
    addon.activate?.(this);
  }
  open(parent: HTMLElement) {
    this.element = document.createElement('div');
    parent.appendChild(this.element);
  }
  /** Writes not yet parsed, oldest first, each with its callback; parsing runs them in order, as the parser does. */
  unparsed: ((() => void) | undefined)[] = [];
  write(data: Uint8Array, parsed?: () => void) {
    this.writes.push(data);
    this.unparsed.push(parsed);
  }
  /** Parses the oldest `count` writes. */
  parse(count: number) {
    for (const done of this.unparsed.splice(0, count)) done?.();
  }
  /** Parses until nothing waits, writes made while parsing included. */
  parseAll() {
    while (this.unparsed.length > 0) this.parse(this.unparsed.length);
  }
  resize(cols: number, rows: number) {
    this.cols = cols;
    this.rows = rows;
  }
  onTitleChange(fn: Listener<string>) {
    this.titleListeners.push(fn);
    return { dispose() {} };
  }
  onData(fn: Listener<string>) {
    this.dataListeners.push(fn);
    return { dispose() {} };
  }
  attachCustomWheelEventHandler(fn: (e: WheelEvent) => boolean) {
    this.wheelHandler = fn;
  }
  clearTextureAtlas() {
    this.atlasClears++;
  }
  refresh() {
    this.refreshes++;
  }
  dispose() {
    this.disposed = true;
    this.element?.remove();
  }
  focus() {
    this.focused++;
  }
  getSelection() {
    return this.selection;
  }
  hasSelection() {
    return this.selection !== '';
  }
  registerLinkProvider(provider: unknown) {
    this.linkProviders.push(provider);
    return { dispose() {} };
  }
  clearSelection() {
    this.selection = '';
  }
  selectAll() {}
  clear() {
    this.cleared++;
  }
  scrollToBottom() {
    this.scrolledToBottom++;
  }
  /** What the user typing `data` into the terminal produces. */
  type(data: string) {
    for (const fn of this.dataListeners) fn(data);
  }
  setTitle(title: string) {
    for (const fn of this.titleListeners) fn(title);
  }
}

export class FakeFitAddon {
  /** The grid the next proposal gives; a test sets it before a fit. */
  static proposal: { cols: number; rows: number } | undefined = { cols: 100, rows: 30 };
  private term: FakeTerminal | null = null;
  activate(term: FakeTerminal) {
    this.term = term;
  }
  proposeDimensions() {
    return FakeFitAddon.proposal;
  }
  fit() {
    const p = FakeFitAddon.proposal;
    if (p && this.term) this.term.resize(Math.max(2, p.cols), Math.max(1, p.rows));
  }
}

export class FakeUnicode11Addon {
  activate() {}
}

export class FakeWebLinksAddon {
  static last: FakeWebLinksAddon | null = null;
  constructor(
    public handler?: (event: MouseEvent, uri: string) => void,
    public options?: { urlRegex?: RegExp },
  ) {
    FakeWebLinksAddon.last = this;
  }
  activate() {}
}

/** A mount element of the given inner size (happy-dom does no layout). */
export function sizedMount(width: number, height: number): HTMLElement {
  const mount = document.createElement('div');
  Object.defineProperty(mount, 'clientWidth', { configurable: true, get: () => width });
  Object.defineProperty(mount, 'clientHeight', { configurable: true, get: () => height });
  document.body.appendChild(mount);
  return mount;
}
