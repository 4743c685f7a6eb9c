// The workspace sidebar: one item per workspace with its name, shortened root, pane count and the
// edit and delete tools. It reports what the user asks for and changes nothing itself.
import { el } from '../el';
import { translate } from '../i18n';
import { icons, svgIcon, type IconName } from '../icons';
import type { Workspace } from '../model/config';
import { setText, syncChildren } from './common';

/** Panes over all tabs of each workspace, by workspace id. */
export type PaneCounts = ReadonlyMap<string, number> | Readonly<Record<string, number>>;

/** What a render draws. */
export interface SidebarContext {
  workspaces: readonly Workspace[];
  activeId: string | null;
  /** The Store's sidebar flag: false collapses the sidebar. */
  open: boolean;
  paneCounts: PaneCounts;
}

/** What the sidebar reports; each workspace action gets the workspace id. */
export interface SidebarCallbacks {
  onSelect(wsId: string): void;
  onEdit(wsId: string): void;
  onRemove(wsId: string): void;
  onAdd(): void;
}

/**
 * A root short enough for the sidebar: roots of more than two parts become "…" and their last
 * two parts, with the root's own separator.
 */
export function shortenRoot(root: string): string {
  if (root === '') return '';
  const parts = root.split(/[/\\]/).filter((p) => p !== '');
  if (parts.length <= 2) return root;
  const sep = root.includes('\\') ? '\\' : '/';
  return ['…', ...parts.slice(-2)].join(sep);
}

function countFor(counts: PaneCounts, wsId: string): number {
  const value = counts instanceof Map ? counts.get(wsId) : (counts as Readonly<Record<string, number>>)[wsId];
  return value ?? 0;
}

/** One workspace item's elements, kept per workspace id so that redraws update them in place. */
interface ItemChrome {
  root: HTMLDivElement;
  name: HTMLSpanElement;
  path: HTMLSpanElement;
  count: HTMLSpanElement;
  edit: HTMLButtonElement;
  remove: HTMLButtonElement;
}

export class Sidebar {
  readonly root: HTMLElement;
  readonly headerEl: HTMLDivElement;
  readonly labelEl: HTMLSpanElement;
  readonly addBtn: HTMLButtonElement;
  readonly listEl: HTMLDivElement;
  readonly hintEl: HTMLSpanElement;
  private readonly items = new Map<string, ItemChrome>();
  private readonly emptyEl = el('p', { class: 'ws-empty' });

  /** Builds the fixed frame; the items come with each `render`. */
  constructor(private readonly callbacks: SidebarCallbacks) {
    this.labelEl = el('span', { class: 'sidebar-label' });
    this.addBtn = el('button', { class: 'icon-btn', type: 'button' }, [svgIcon(icons.plus, 14)]);
    this.addBtn.addEventListener('click', () => callbacks.onAdd());
    this.headerEl = el('div', { class: 'sidebar-head' }, [this.labelEl, this.addBtn]);
    this.listEl = el('div', { class: 'ws-list', role: 'list' });
    // The hint is mostly key names: it reads in the direction of its own text.
    this.hintEl = el('span', { class: 'hint', dir: 'auto' });
    this.root = el('aside', { class: 'sidebar' }, [this.headerEl, this.listEl, el('div', { class: 'sidebar-foot' }, [this.hintEl])]);
    this.retranslate();
  }

  render(ctx: SidebarContext): void {
    this.root.setAttribute('data-open', ctx.open ? 'true' : 'false');
    this.retranslate();
    const shown = new Set(ctx.workspaces.map((ws) => ws.id));
    for (const id of [...this.items.keys()]) if (!shown.has(id)) this.items.delete(id);
    if (ctx.workspaces.length === 0) {
      setText(this.emptyEl, translate('sidebar.empty'));
      syncChildren(this.listEl, [this.emptyEl]);
      return;
    }
    syncChildren(
      this.listEl,
      ctx.workspaces.map((ws) => this.updateItem(ws, ws.id === ctx.activeId, countFor(ctx.paneCounts, ws.id))),
    );
  }

  private retranslate(): void {
    this.root.setAttribute('aria-label', translate('sidebar.listAria'));
    setText(this.labelEl, translate('sidebar.label'));
    setText(this.hintEl, translate('sidebar.hint'));
    const add = translate('sidebar.add');
    this.addBtn.setAttribute('title', add);
    this.addBtn.setAttribute('aria-label', add);
  }

  private updateItem(ws: Workspace, active: boolean, count: number): HTMLDivElement {
    const item = this.items.get(ws.id) ?? this.createItem(ws.id);
    item.root.className = active ? 'ws-item is-active' : 'ws-item';
    item.root.setAttribute('title', ws.root);
    if (active) item.root.setAttribute('aria-current', 'true');
    else item.root.removeAttribute('aria-current');
    setText(item.name, ws.name);
    setText(item.path, shortenRoot(ws.root));
    setText(item.count, String(count));
    for (const [button, key] of [
      [item.edit, 'sidebar.edit'],
      [item.remove, 'sidebar.remove'],
    ] as const) {
      button.setAttribute('title', translate(key));
      button.setAttribute('aria-label', translate(key));
    }
    return item.root;
  }

  private createItem(wsId: string): ItemChrome {
    const tool = (icon: IconName, action: (id: string) => void) => {
      const button = el('button', { class: 'icon-btn tiny', type: 'button' }, [svgIcon(icons[icon], 12)]);
      button.addEventListener('click', (e) => {
        e.stopPropagation();
        action(wsId);
      });
      return button;
    };
    const name = el('span', { class: 'ws-name', dir: 'auto' });
    const path = el('span', { class: 'ws-path' });
    const count = el('span', { class: 'ws-count' });
    const edit = tool('edit', (id) => this.callbacks.onEdit(id));
    const remove = tool('trash', (id) => this.callbacks.onRemove(id));
    const root = el('div', { class: 'ws-item', role: 'listitem', tabindex: '0', 'data-ws-id': wsId }, [
      el('span', { class: 'ws-mark', 'aria-hidden': 'true' }),
      el('span', { class: 'ws-text' }, [name, path]),
      count,
      el('span', { class: 'ws-tools' }, [edit, remove]),
    ]);
    root.addEventListener('click', () => this.callbacks.onSelect(wsId));
    root.addEventListener('keydown', (e) => {
      // Only the item's own keys: Enter on a focused tool button is that button's click.
      if (e.target !== root || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      this.callbacks.onSelect(wsId);
    });
    const item: ItemChrome = { root, name, path, count, edit, remove };
    this.items.set(wsId, item);
    return item;
  }
}
