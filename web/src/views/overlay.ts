// Everything that floats above the window's content: the toast stack, the confirmation and prompt
// dialogs and the context menu. The requests live in the Store; this layer only draws them and
// reports the answers.
import { el } from '../el';
import { translate } from '../i18n';
import { icons, svgIcon } from '../icons';
import { Disposables, listen } from '../lifecycle';
import type { ConfirmRequest, PromptAnswer, PromptRequest, Toast } from '../store';
import { keepTabInside } from './common';

/** Distance kept between a menu and every window edge. */
const MENU_MARGIN_PX = 8;

export interface MenuItem {
  /** "-" makes a separator. */
  label: string;
  hint?: string;
  danger?: boolean;
  disabled?: boolean;
  run?: () => void;
}

export interface OverlayCallbacks {
  onConfirmResult(confirmed: boolean): void;
  onPromptResult(result: PromptAnswer | null): void;
  /** Asks for a directory starting at `current`; calls `set` with the chosen path, if any. */
  onPickDirectory(set: (path: string) => void, current: string): void;
}

function toastIcon(kind: Toast['kind']): string {
  if (kind === 'error' || kind === 'warn') return icons.warn;
  return kind === 'success' ? icons.check : icons.info;
}

/**
 * A backdrop that settles `cancel` on a press on itself (not inside the box) or on Escape, and keeps
 * Tab inside the box.
 */
function backdrop(box: HTMLElement, cancel: () => void): HTMLElement {
  const node = el('div', { class: 'dialog-backdrop' }, [box]);
  box.addEventListener('keydown', (e) => keepTabInside(box, e), true);
  node.addEventListener('mousedown', (e) => {
    if (e.target === node) cancel();
  });
  node.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') cancel();
  });
  return node;
}

export class OverlayLayer {
  readonly root: HTMLDivElement;
  readonly confirmHost: HTMLDivElement;
  readonly promptHost: HTMLDivElement;
  readonly toastHost: HTMLDivElement;
  readonly menuHost: HTMLDivElement;
  private menuCleanup: (() => void) | null = null;
  private shownConfirm: ConfirmRequest | null = null;
  private shownPrompt: PromptRequest | null = null;
  /** What of the open dialog takes the keys typed before it had the focus. */
  private dialogFocus: HTMLElement | null = null;
  /** Keys were typed between a dialog's request and its drawing. */
  private typedAhead = false;
  /** The frames that focus a dialog once it is drawn. */
  private readonly owned = new Disposables();

  constructor(private readonly callbacks: OverlayCallbacks) {
    this.confirmHost = el('div', { class: 'dialog-host' });
    this.promptHost = el('div', { class: 'dialog-host' });
    this.toastHost = el('div', { class: 'toast-host', role: 'status', 'aria-live': 'polite' });
    this.menuHost = el('div', { class: 'menu-host' });
    this.root = el('div', { class: 'overlay-layer' }, [this.confirmHost, this.promptHost, this.toastHost, this.menuHost]);
  }

  get menuOpen(): boolean {
    return this.menuHost.childElementCount > 0;
  }

  /** Whether `target` lies inside an open confirmation or prompt. */
  inDialog(target: EventTarget | null): boolean {
    return target instanceof Node && (this.confirmHost.contains(target) || this.promptHost.contains(target));
  }

  /**
   * Gives the keyboard to the open dialog after a key was typed outside it: to a confirmation's
   * box, which no key presses, or to a prompt's first field; to the one about to be drawn when it
   * is not drawn yet.
   */
  focusDialog(): void {
    if (this.dialogFocus?.isConnected) this.dialogFocus.focus();
    else this.typedAhead = true;
  }

  /** Shows a dialog's backdrop in `host`; `focus` takes the keys typed before it was drawn. */
  private showDialog(host: HTMLElement, node: HTMLElement, focus: HTMLElement): void {
    host.replaceChildren(node);
    this.dialogFocus = focus;
    if (this.typedAhead) focus.focus();
    this.typedAhead = false;
  }

  renderToasts(toasts: readonly Toast[]): void {
    this.toastHost.replaceChildren(
      ...toasts.map((t) =>
        el('div', { class: `toast toast-${t.kind}`, role: 'status' }, [
          svgIcon(toastIcon(t.kind), 14),
          // Toasts carry paths and host messages: each reads in the direction of its own text.
          el('span', { class: 'toast-text', dir: 'auto' }, [t.text]),
        ]),
      ),
    );
  }

  renderConfirm(request: ConfirmRequest | null): void {
    if (!request) {
      this.shownConfirm = null;
      this.confirmHost.replaceChildren();
      return;
    }
    if (request === this.shownConfirm) return;
    this.shownConfirm = request;

    let settled = false;
    const settle = (confirmed: boolean) => {
      if (settled) return;
      settled = true;
      this.shownConfirm = null;
      this.confirmHost.replaceChildren();
      this.callbacks.onConfirmResult(confirmed);
    };
    const ok = el('button', { class: request.danger ? 'btn btn-danger' : 'btn btn-primary', type: 'button' }, [
      request.confirmText,
    ]);
    const cancel = el('button', { class: 'btn btn-ghost', type: 'button' }, [translate('common.cancel')]);
    ok.addEventListener('click', () => settle(true));
    cancel.addEventListener('click', () => settle(false));
    const box = el('div', { class: 'dialog', role: 'alertdialog', 'aria-modal': 'true', 'aria-label': request.title, tabindex: '-1' }, [
      el('h2', { class: 'dialog-title', dir: 'auto' }, [request.title]),
      el('p', { class: 'dialog-body', dir: 'auto' }, [request.body]),
      el('div', { class: 'dialog-actions' }, [cancel, ok]),
    ]);
    // Keys typed before this frame focus the box itself instead (see focusDialog): a Space or an
    // Enter meant for the terminal must not press a button the user has not seen.
    this.showDialog(this.confirmHost, backdrop(box, () => settle(false)), box);
    this.owned.frame(() => {
      if (!box.contains(document.activeElement)) ok.focus();
    });
  }

  renderPrompt(request: PromptRequest | null): void {
    if (!request) {
      this.shownPrompt = null;
      this.promptHost.replaceChildren();
      return;
    }
    // The same request again (a render for a toast or a title) keeps what has been typed.
    if (request === this.shownPrompt) return;
    this.shownPrompt = request;

    const first = el('input', {
      class: 'input',
      type: 'text',
      'aria-label': request.label,
      // Names and paths typed here read in their own direction.
      dir: 'auto',
      value: request.value,
      placeholder: request.placeholder || null,
    });
    const hasSecond = request.secondLabel !== undefined;
    const second = hasSecond
      ? el('input', {
          class: 'input',
          type: 'text',
          'aria-label': request.secondLabel,
          dir: 'auto',
          value: request.secondValue ?? '',
          placeholder: request.secondPlaceholder || null,
        })
      : null;

    let settled = false;
    const settle = (accepted: boolean) => {
      if (settled) return;
      settled = true;
      this.shownPrompt = null;
      this.promptHost.replaceChildren();
      if (!accepted) this.callbacks.onPromptResult(null);
      else this.callbacks.onPromptResult(second ? { value: first.value, second: second.value } : { value: first.value });
    };

    const fields: HTMLElement[] = [
      el('label', { class: 'field' }, [el('span', { class: 'field-label' }, [request.label]), first]),
    ];
    if (second) {
      const row = el('div', { class: 'field-row' }, [second]);
      if (request.pickDirectory) {
        const pick = el('button', { class: 'btn btn-ghost', type: 'button', title: translate('dialog.pickDir') }, [
          svgIcon(icons.folder, 14),
          translate('dialog.pick'),
        ]);
        pick.addEventListener('click', () =>
          this.callbacks.onPickDirectory((path) => {
            second.value = path;
          }, second.value),
        );
        row.append(pick);
      }
      fields.push(el('label', { class: 'field' }, [el('span', { class: 'field-label' }, [request.secondLabel ?? '']), row]));
    }
    for (const input of second ? [first, second] : [first]) {
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          settle(true);
        }
      });
    }

    const save = el('button', { class: 'btn btn-primary', type: 'button' }, [translate('common.save')]);
    const cancel = el('button', { class: 'btn btn-ghost', type: 'button' }, [translate('common.cancel')]);
    save.addEventListener('click', () => settle(true));
    cancel.addEventListener('click', () => settle(false));
    const box = el('div', { class: 'dialog', role: 'dialog', 'aria-modal': 'true', 'aria-label': request.title }, [
      el('h2', { class: 'dialog-title', dir: 'auto' }, [request.title]),
      el('div', { class: 'dialog-fields' }, fields),
      el('div', { class: 'dialog-actions' }, [cancel, save]),
    ]);
    this.showDialog(this.promptHost, backdrop(box, () => settle(false)), first);
    this.owned.frame(() => {
      first.focus();
      first.select();
    });
  }

  showMenu(x: number, y: number, items: readonly MenuItem[]): void {
    this.closeMenu();
    const menu = el('div', { class: 'menu', role: 'menu' });
    for (const item of items) {
      if (item.label === '-') {
        menu.append(el('div', { class: 'menu-sep', role: 'separator' }));
        continue;
      }
      const button = el(
        'button',
        { class: item.danger ? 'menu-item is-danger' : 'menu-item', role: 'menuitem', type: 'button', disabled: item.disabled },
        [el('span', { class: 'menu-label' }, [item.label]), item.hint ? el('kbd', {}, [item.hint]) : null],
      );
      if (!item.disabled) {
        button.addEventListener('click', () => {
          this.closeMenu();
          item.run?.();
        });
      }
      menu.append(button);
    }
    this.menuHost.replaceChildren(menu);

    const { width, height } = menu.getBoundingClientRect();
    const left = Math.max(MENU_MARGIN_PX, Math.min(x, window.innerWidth - width - MENU_MARGIN_PX));
    const top = Math.max(MENU_MARGIN_PX, Math.min(y, window.innerHeight - height - MENU_MARGIN_PX));
    menu.style.left = `${left}px`;
    menu.style.top = `${top}px`;

    // Attached once the event that opened the menu has finished, so it does not close it at once.
    const onPress = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !menu.contains(e.target)) this.closeMenu();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') this.closeMenu();
    };
    const shown = new Disposables();
    shown.timeout(() => {
      shown.add(listen(window, 'mousedown', onPress, true));
      shown.add(listen(window, 'keydown', onKey, true));
    }, 0);
    this.menuCleanup = () => shown.dispose();
  }

  /** Closes the menu with its window listeners and ends the frames the layer queued. */
  dispose(): void {
    this.closeMenu();
    this.owned.dispose();
  }

  closeMenu(): void {
    const cleanup = this.menuCleanup;
    this.menuCleanup = null;
    cleanup?.();
    this.menuHost.replaceChildren();
  }
}
