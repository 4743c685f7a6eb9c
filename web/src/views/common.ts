// Small pieces the pane view, the tab bar and the sidebar share.
import { el } from '../el';
import { translate, type MessageKey } from '../i18n';
import { icons, svgIcon, type IconName } from '../icons';

/** An icon-only `icon-btn` whose title and accessible name are the key's text. */
export function iconButton(icon: IconName, key: MessageKey, size: number): HTMLButtonElement {
  const text = translate(key);
  return el('button', { class: 'icon-btn', type: 'button', title: text, 'aria-label': text, 'data-i18n-title': key }, [
    svgIcon(icons[icon], size),
  ]);
}

/**
 * Makes `children` the element's child list, touching the page only when it differs. Elements
 * that stay are never taken out, so a mouse press on one and the release after a redraw still
 * make a click on it.
 */
export function syncChildren(parent: Element, children: readonly Element[]): void {
  const current = parent.children;
  if (current.length === children.length && children.every((child, i) => current[i] === child)) return;
  parent.replaceChildren(...children);
}

/** Writes a text only when it differs, so a redraw leaves unchanged text nodes alone. */
export function setText(node: Element, text: string): void {
  if (node.textContent !== text) node.textContent = text;
}

/**
 * Keeps Tab inside a modal `root`: past the last control it comes back to the first, and Shift+Tab
 * before the first goes to the last, so the focus never reaches what lies behind. For a keydown
 * listener on `root` in the capture phase.
 */
export function keepTabInside(root: HTMLElement, e: KeyboardEvent): void {
  if (e.key !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey) return;
  const controls = [...root.querySelectorAll<HTMLElement>('button, input, select, textarea, [tabindex]')].filter(
    (node) => node !== root && node.tabIndex >= 0 && !(node as HTMLButtonElement).disabled,
  );
  const first = controls[0];
  const last = controls[controls.length - 1];
  const at = document.activeElement;
  const wrapTo = e.shiftKey ? (at === first || at === root ? last : null) : at === last ? first : null;
  if (!first || wrapTo) {
    e.preventDefault();
    wrapTo?.focus();
  }
}
