// The workspace sidebar: one item per workspace with its name, shortened root, pane count and the
// edit and delete tools. It reports what the user asks for and changes nothing itself.
import { el } from '../el';
import { translate } from '../i18n';
import { icons, svgIcon, type IconName } from '../icons';
import type { Workspace } from '../model/config';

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

export class Sidebar {
  readonly root: HTMLElement;
  readonly headerEl: HTMLDivElement;
  readonly labelEl: HTMLSpanElement;
  readonly addBtn: HTMLButtonElement;
  readonly listEl: HTMLDivElement;
  readonly hintEl: HTMLSpanElement;

  /** Builds the fixed frame; the items come with each `render`. */
  constructor(private readonly callbacks: SidebarCallbacks) {
    this.labelEl = el('span', { class: 'sidebar-label' }, [translate('sidebar.label')]);
    this.addBtn = el('button', { class: 'icon-btn', type: 'button' }, [svgIcon(icons.plus, 14)]);
    this.addBtn.addEventListener('click', () => callbacks.onAdd());
    this.headerEl = el('div', { class: 'sidebar-head' }, [this.labelEl, this.addBtn]);
    this.listEl = el('div', { class: 'ws-list', role: 'list' });
    this.hintEl = el('span', { class: 'hint' }, [translate('sidebar.hint')]);
    this.root = el('aside', { class: 'sidebar' }, [this.headerEl, this.listEl, el('div', { class: 'sidebar-foot' }, [this.hintEl])]);
    this.retranslate();
  }

  render(ctx: SidebarContext): void {
    this.root.setAttribute('data-open', ctx.open ? 'true' : 'false');
    this.retranslate();
    if (ctx.workspaces.length === 0) {
      this.listEl.replaceChildren(el('p', { class: 'ws-empty' }, [translate('sidebar.empty')]));
      return;
    }
    this.listEl.replaceChildren(...ctx.workspaces.map((ws) => this.item(ws, ws.id === ctx.activeId, countFor(ctx.paneCounts, ws.id))));
  }

  private retranslate(): void {
    this.root.setAttribute('aria-label', translate('sidebar.listAria'));
    this.labelEl.textContent = translate('sidebar.label');
    this.hintEl.textContent = translate('sidebar.hint');
    const add = translate('sidebar.add');
    this.addBtn.setAttribute('title', add);
    this.addBtn.setAttribute('aria-label', add);
  }

  private item(ws: Workspace, active: boolean, count: number): HTMLElement {
    const tool = (icon: IconName, label: string, action: (id: string) => void) => {
      const button = el('button', { class: 'icon-btn tiny', type: 'button', title: label, 'aria-label': label }, [svgIcon(icons[icon], 12)]);
      button.addEventListener('click', (e) => {
        e.stopPropagation();
        action(ws.id);
      });
      return button;
    };
    const item = el(
      'div',
      {
        class: active ? 'ws-item is-active' : 'ws-item',
        role: 'listitem',
        tabindex: '0',
        title: ws.root,
        'data-ws-id': ws.id,
        'aria-current': active ? 'true' : null,
      },
      [
        el('span', { class: 'ws-mark', 'aria-hidden': 'true' }),
        el('span', { class: 'ws-text' }, [
          el('span', { class: 'ws-name' }, [ws.name]),
          el('span', { class: 'ws-path' }, [shortenRoot(ws.root)]),
        ]),
        el('span', { class: 'ws-count' }, [String(count)]),
        el('span', { class: 'ws-tools' }, [
          tool('edit', translate('sidebar.edit'), (id) => this.callbacks.onEdit(id)),
          tool('trash', translate('sidebar.remove'), (id) => this.callbacks.onRemove(id)),
        ]),
      ],
    );
    item.addEventListener('click', () => this.callbacks.onSelect(ws.id));
    item.addEventListener('keydown', (e) => {
      // Only the item's own keys: Enter on a focused tool button is that button's click.
      if (e.target !== item || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      this.callbacks.onSelect(ws.id);
    });
    return item;
  }
}
