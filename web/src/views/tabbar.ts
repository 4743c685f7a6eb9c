// The title-bar row: the sidebar toggle, the active workspace's name and root, its tabs with close
// buttons, pane counts and renaming in place, and the new-tab, split and settings buttons. It
// reports what the user asks for and changes nothing itself.
import { el, retranslate } from '../el';
import { baseName } from '../helpers';
import { translate, type MessageKey } from '../i18n';
import { icons, svgIcon, type IconName } from '../icons';
import { Disposables, type Undo } from '../lifecycle';
import type { LayoutNode, SplitDirection, Tab, Workspace } from '../model/config';
import { isSplit } from '../model/layout';
import type { PaneRuntime } from '../store';
import { iconButton, setText, syncChildren } from './common';

/** What a render draws. */
export interface TabBarContext {
  ws: Workspace | null;
  /** The workspace's `activeTabId` tab, else its first tab. */
  tab: Tab | null;
  /** The label of a tab at a zero-based index (see `tabTitle`). */
  titleFor: (tab: Tab, index: number) => string;
  /** The tab whose name is being edited, or null. */
  editingTabId: string | null;
}

/** What the tab bar reports; tab actions get the tab id. */
export interface TabBarCallbacks {
  onToggleSidebar(): void;
  onAddTab(): void;
  onSettings(): void;
  /** Acts on the focused pane. */
  onSplit(direction: SplitDirection): void;
  /** Below the workspace name's left edge, in viewport pixels. */
  onWorkspaceMenu(x: number, y: number): void;
  onSelectTab(tabId: string): void;
  onCloseTab(tabId: string): void;
  onBeginRename(tabId: string): void;
  /** The accepted text trimmed, or the tab's stored title (empty when none) when cancelled. */
  onRenameTab(tabId: string, text: string): void;
}

/** Distance between the workspace name and the workspace menu opened under it. */
const MENU_GAP_PX = 4;

/** The number of panes of a layout. */
export function paneCount(node: LayoutNode): number {
  return isSplit(node) ? paneCount(node.children[0]) + paneCount(node.children[1]) : 1;
}

/**
 * A tab's label: its own title; else what its active pane shows (the shell's title, the last
 * folder of the shell's directory); else the last folder of the tab's directory; else "Tab n".
 */
export function tabTitle(tab: Tab, index: number, runtime: ReadonlyMap<string, PaneRuntime>): string {
  if (tab.title) return tab.title;
  const pane = tab.activePaneId ? runtime.get(tab.activePaneId) : undefined;
  return (
    pane?.title ||
    baseName(pane?.cwd ?? '') ||
    baseName(tab.cwd ?? '') ||
    translate('app.tabFallback', { n: index + 1 })
  );
}

/** One tab's elements, kept per tab id so that redraws update them instead of replacing them. */
interface TabChrome {
  root: HTMLDivElement;
  label: HTMLSpanElement;
  meta: HTMLSpanElement;
  close: HTMLButtonElement;
}

export class TabBar {
  readonly root: HTMLElement;
  readonly wsLabelEl: HTMLSpanElement;
  readonly rootPathEl: HTMLSpanElement;
  readonly tabsEl: HTMLDivElement;
  /** True while a rename input is active; clicks on tabs then select nothing. */
  editing = false;
  private readonly tabs = new Map<string, TabChrome>();
  /** Accepts the rename in progress, if any. */
  private acceptRename: (() => void) | null = null;
  /** The tab a press selected while it ended a rename; its click then selects nothing more. */
  private pressSelected: string | null = null;
  private scrollFrame: Undo | null = null;
  private renameFrame: Undo | null = null;
  /** The strip's size observer and the frames that scroll it and focus a rename. */
  private readonly owned = new Disposables();

  /** Builds the fixed row; the tabs come with each `render`. */
  constructor(private readonly callbacks: TabBarCallbacks) {
    const button = (icon: IconName, key: MessageKey, action: () => void) => {
      const b = iconButton(icon, key, 14);
      b.addEventListener('click', () => action());
      return b;
    };
    this.wsLabelEl = el('span', { class: 'titlebar-ws', dir: 'auto' }, [translate('app.name')]);
    this.wsLabelEl.addEventListener('click', () => {
      const box = this.wsLabelEl.getBoundingClientRect();
      callbacks.onWorkspaceMenu(box.left, box.bottom + MENU_GAP_PX);
    });
    this.rootPathEl = el('span', { class: 'titlebar-path' });
    this.tabsEl = el('div', { class: 'tabs', role: 'tablist', 'aria-label': translate('tabbar.tabsAria') });
    // A strip that narrows (the window, the workspace's name and path beside it) keeps the active
    // tab in sight.
    const resized = new ResizeObserver(() => this.revealActive());
    resized.observe(this.tabsEl);
    this.owned.add(() => resized.disconnect());
    this.root = el('header', { class: 'titlebar' }, [
      el('div', { class: 'titlebar-left' }, [
        button('sidebar', 'tabbar.toggleSidebar', () => callbacks.onToggleSidebar()),
        this.wsLabelEl,
        this.rootPathEl,
      ]),
      el('div', { class: 'titlebar-center' }, [this.tabsEl, button('plus', 'tabbar.newTab', () => callbacks.onAddTab())]),
      el('div', { class: 'titlebar-right' }, [
        button('splitVertical', 'tabbar.splitRight', () => callbacks.onSplit('horizontal')),
        button('splitHorizontal', 'tabbar.splitDown', () => callbacks.onSplit('vertical')),
        button('settings', 'tabbar.settings', () => callbacks.onSettings()),
      ]),
    ]);
  }

  render(ctx: TabBarContext): void {
    const ws = ctx.ws;
    setText(this.wsLabelEl, ws ? ws.name : translate('app.name'));
    setText(this.rootPathEl, ws?.root ?? '');
    this.rootPathEl.setAttribute('title', ws?.root ?? '');
    this.tabsEl.setAttribute('aria-label', translate('tabbar.tabsAria'));
    retranslate(this.root, ['data-i18n-title']);

    // A rename in progress keeps its text, caret and focus through every render.
    if (ctx.editingTabId !== null && this.tabsEl.querySelector('.tab-rename')) return;
    if (ctx.editingTabId === null) {
      this.editing = false;
      this.acceptRename = null;
    }
    this.cancelFrames();
    const tabs = ws?.tabs ?? [];
    const shown = new Set(tabs.map((t) => t.id));
    for (const id of [...this.tabs.keys()]) if (!shown.has(id)) this.tabs.delete(id);
    const elements = tabs.map((tab, index) => this.updateTab(tab, index, ctx));
    syncChildren(this.tabsEl, elements);

    if (tabs.some((t) => t.id === ctx.tab?.id)) {
      this.scrollFrame = this.owned.frame(() => {
        this.scrollFrame = null;
        this.revealActive();
      });
    }
  }

  /**
   * Scrolls the tab strip, and nothing around it, by the least that shows the whole active tab;
   * a tab wider than the strip shows its start.
   */
  private revealActive(): void {
    const active = this.tabsEl.querySelector('.tab.is-active');
    if (!active) return;
    const strip = this.tabsEl.getBoundingClientRect();
    const tab = active.getBoundingClientRect();
    const startEdge = getComputedStyle(this.tabsEl).direction === 'rtl' ? tab.right - strip.right : tab.left - strip.left;
    let delta = 0;
    if (tab.width > strip.width) delta = startEdge;
    else if (tab.left < strip.left) delta = tab.left - strip.left;
    else if (tab.right > strip.right) delta = tab.right - strip.right;
    if (delta !== 0) this.tabsEl.scrollLeft += delta;
  }

  /** Ends the size observer and the queued frames. */
  dispose(): void {
    this.owned.dispose();
  }

  private cancelFrames(): void {
    this.scrollFrame?.();
    this.renameFrame?.();
    this.scrollFrame = this.renameFrame = null;
  }

  private updateTab(tab: Tab, index: number, ctx: TabBarContext): HTMLDivElement {
    const chrome = this.tabs.get(tab.id) ?? this.createTab(tab.id);
    const active = tab.id === ctx.tab?.id;
    const label = ctx.titleFor(tab, index);
    const count = paneCount(tab.layout);
    const countText = translate('tabbar.paneCount', { n: count });

    const { root } = chrome;
    root.className = active ? 'tab is-active' : 'tab';
    root.setAttribute('tabindex', active ? '0' : '-1');
    root.setAttribute('aria-selected', active ? 'true' : 'false');
    root.setAttribute('title', count > 1 ? `${label}（${countText}）· ${tab.cwd ?? ''}` : tab.cwd || label);
    setText(chrome.label, label);
    setText(chrome.meta, String(count));
    chrome.meta.setAttribute('title', countText);
    chrome.close.setAttribute('title', translate('tabbar.closeTab'));
    chrome.close.setAttribute('aria-label', translate('tabbar.closeNamed', { title: label }));
    const first = tab.id === ctx.editingTabId ? this.renameInput(tab, label) : chrome.label;
    syncChildren(root, count > 1 ? [first, chrome.meta, chrome.close] : [first, chrome.close]);
    return root;
  }

  private createTab(tabId: string): TabChrome {
    const cb = this.callbacks;
    const close = el('button', { class: 'tab-close', type: 'button' }, [svgIcon(icons.close, 11)]);
    close.addEventListener('click', (e) => {
      e.stopPropagation();
      cb.onCloseTab(tabId);
    });
    const root = el('div', { class: 'tab', role: 'tab', 'data-tab-id': tabId });
    // A press on a tab while another is renamed accepts the rename and selects the tab at once:
    // the renamed tab changes width, so the release may no longer be over the pressed tab.
    root.addEventListener('mousedown', (e) => {
      this.pressSelected = null;
      const accept = this.acceptRename;
      if (!accept || e.button !== 0 || (e.target instanceof Element && e.target.closest('.tab-rename'))) return;
      accept();
      this.pressSelected = tabId;
      cb.onSelectTab(tabId);
    });
    root.addEventListener('click', () => {
      if (this.pressSelected === tabId) this.pressSelected = null;
      else if (!this.editing) cb.onSelectTab(tabId);
    });
    root.addEventListener('auxclick', (e) => {
      if (e.button !== 1) return;
      e.preventDefault();
      cb.onCloseTab(tabId);
    });
    root.addEventListener('dblclick', (e) => {
      e.preventDefault();
      cb.onBeginRename(tabId);
    });
    const chrome: TabChrome = {
      root,
      // Shell titles and folder names read in their own direction whatever the interface language.
      label: el('span', { class: 'tab-label', dir: 'auto' }),
      meta: el('span', { class: 'tab-meta' }),
      close,
    };
    this.tabs.set(tabId, chrome);
    return chrome;
  }

  private renameInput(tab: Tab, label: string): HTMLInputElement {
    const input = el('input', {
      class: 'tab-rename',
      type: 'text',
      'aria-label': translate('tabbar.renameAria'),
      spellcheck: 'false',
      dir: 'auto',
      value: label,
    });
    this.editing = true;
    let settled = false;
    const settle = (accept: boolean) => {
      if (settled) return;
      settled = true;
      this.editing = false;
      this.acceptRename = null;
      this.callbacks.onRenameTab(tab.id, accept ? input.value.trim() : (tab.title ?? ''));
    };
    input.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key !== 'Enter' && e.key !== 'Escape') return;
      e.preventDefault();
      settle(e.key === 'Enter');
    });
    input.addEventListener('blur', () => settle(true));
    this.acceptRename = () => settle(true);
    // A middle click in the field pastes there (on Linux) and must not close the tab.
    for (const type of ['click', 'dblclick', 'auxclick']) input.addEventListener(type, (e) => e.stopPropagation());
    this.renameFrame = this.owned.frame(() => {
      this.renameFrame = null;
      input.focus();
      input.select();
    });
    return input;
  }
}
