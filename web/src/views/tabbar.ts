// The title-bar row: the sidebar toggle, the active workspace's name and root, its tabs with close
// buttons, pane counts and renaming in place, and the new-tab, split and settings buttons. It
// reports what the user asks for and changes nothing itself.
import { baseName } from '../controller/titles';
import { el, retranslate } from '../el';
import { translate } from '../i18n';
import { icons, svgIcon } from '../icons';
import type { LayoutNode, SplitDirection, Tab, Workspace } from '../model/config';
import { isSplit } from '../model/layout';
import type { PaneRuntime } from '../store';
import { iconButton } from './buttons';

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

export class TabBar {
  readonly root: HTMLElement;
  readonly wsLabelEl: HTMLSpanElement;
  readonly rootPathEl: HTMLSpanElement;
  readonly tabsEl: HTMLDivElement;
  /** True while a rename input is active; clicks on tabs then select nothing. */
  editing = false;
  private scrollFrame: number | null = null;
  private renameFrame: number | null = null;

  /** Builds the fixed row; the tabs come with each `render`. */
  constructor(private readonly callbacks: TabBarCallbacks) {
    const button = (icon: Parameters<typeof iconButton>[0], key: Parameters<typeof iconButton>[1], action: () => void) => {
      const b = iconButton(icon, key, 14);
      b.addEventListener('click', () => action());
      return b;
    };
    this.wsLabelEl = el('span', { class: 'titlebar-ws' }, [translate('app.name')]);
    this.wsLabelEl.addEventListener('click', () => {
      const box = this.wsLabelEl.getBoundingClientRect();
      callbacks.onWorkspaceMenu(box.left, box.bottom + MENU_GAP_PX);
    });
    this.rootPathEl = el('span', { class: 'titlebar-path' });
    this.tabsEl = el('div', { class: 'tabs', role: 'tablist', 'aria-label': translate('tabbar.tabsAria') });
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
    this.wsLabelEl.textContent = ws ? ws.name : translate('app.name');
    this.rootPathEl.textContent = ws?.root ?? '';
    this.rootPathEl.setAttribute('title', ws?.root ?? '');
    this.tabsEl.setAttribute('aria-label', translate('tabbar.tabsAria'));
    retranslate(this.root, ['data-i18n-title']);

    // A rename in progress keeps its text, caret and focus through every render.
    if (ctx.editingTabId !== null && this.tabsEl.querySelector('.tab-rename')) return;
    if (ctx.editingTabId === null) this.editing = false;
    this.cancelFrames();
    if (!ws) {
      this.tabsEl.replaceChildren();
      return;
    }
    const elements = ws.tabs.map((tab, index) => this.tabElement(tab, index, ctx));
    this.tabsEl.replaceChildren(...elements);
    const active = elements[ws.tabs.findIndex((t) => t.id === ctx.tab?.id)];
    if (active) {
      this.scrollFrame = requestAnimationFrame(() => {
        this.scrollFrame = null;
        active.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      });
    }
  }

  private cancelFrames(): void {
    if (this.scrollFrame !== null) cancelAnimationFrame(this.scrollFrame);
    if (this.renameFrame !== null) cancelAnimationFrame(this.renameFrame);
    this.scrollFrame = this.renameFrame = null;
  }

  private tabElement(tab: Tab, index: number, ctx: TabBarContext): HTMLElement {
    const cb = this.callbacks;
    const active = tab.id === ctx.tab?.id;
    const label = ctx.titleFor(tab, index);
    const count = paneCount(tab.layout);
    const countText = translate('tabbar.paneCount', { n: count });
    const tooltip = count > 1 ? `${label}（${countText}）· ${tab.cwd ?? ''}` : tab.cwd || label;

    const close = el(
      'button',
      {
        class: 'tab-close',
        type: 'button',
        title: translate('tabbar.closeTab'),
        'aria-label': translate('tabbar.closeNamed', { title: label }),
      },
      [svgIcon(icons.close, 11)],
    );
    close.addEventListener('click', (e) => {
      e.stopPropagation();
      cb.onCloseTab(tab.id);
    });
    const element = el(
      'div',
      {
        class: active ? 'tab is-active' : 'tab',
        role: 'tab',
        tabindex: active ? '0' : '-1',
        'aria-selected': active ? 'true' : 'false',
        'data-tab-id': tab.id,
        title: tooltip,
      },
      [
        tab.id === ctx.editingTabId ? this.renameInput(tab, label) : el('span', { class: 'tab-label' }, [label]),
        count > 1 ? el('span', { class: 'tab-meta', title: countText }, [String(count)]) : null,
        close,
      ],
    );
    element.addEventListener('click', () => {
      if (!this.editing) cb.onSelectTab(tab.id);
    });
    element.addEventListener('auxclick', (e) => {
      if (e.button !== 1) return;
      e.preventDefault();
      cb.onCloseTab(tab.id);
    });
    element.addEventListener('dblclick', (e) => {
      e.preventDefault();
      cb.onBeginRename(tab.id);
    });
    return element;
  }

  private renameInput(tab: Tab, label: string): HTMLInputElement {
    const input = el('input', {
      class: 'tab-rename',
      type: 'text',
      'aria-label': translate('tabbar.renameAria'),
      spellcheck: 'false',
      value: label,
    });
    this.editing = true;
    let settled = false;
    const settle = (accept: boolean) => {
      if (settled) return;
      settled = true;
      this.editing = false;
      this.callbacks.onRenameTab(tab.id, accept ? input.value.trim() : (tab.title ?? ''));
    };
    input.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key !== 'Enter' && e.key !== 'Escape') return;
      e.preventDefault();
      settle(e.key === 'Enter');
    });
    input.addEventListener('blur', () => settle(true));
    // A middle click in the field pastes there (on Linux) and must not close the tab.
    for (const type of ['click', 'dblclick', 'auxclick']) input.addEventListener(type, (e) => e.stopPropagation());
    this.renameFrame = requestAnimationFrame(() => {
      this.renameFrame = null;
      input.focus();
      input.select();
    });
    return input;
  }
}
