// The one element factory every view builds with, and the re-translation of fixed labels that
// carry their message key in a data attribute.
import { translate } from './i18n';

/** An attribute value: null, absent and `false` add nothing, `true` adds an empty attribute. */
export type AttrValue = string | number | boolean | null | undefined;
export type Attrs = Readonly<Record<string, AttrValue>>;
/** A child: texts become text nodes (the empty text too); null, absent and `false` are skipped. */
export type Child = string | Node | null | undefined | false;

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attrs?: Attrs,
  children?: readonly Child[],
): HTMLElementTagNameMap[K];
export function el(tag: string, attrs?: Attrs, children?: readonly Child[]): HTMLElement;
export function el(tag: string, attrs: Attrs = {}, children: readonly Child[] = []): HTMLElement {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (value === null || value === undefined || value === false) continue;
    if (name === 'class') node.className = String(value);
    else if (name === 'value') (node as HTMLInputElement).value = String(value);
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    node.append(typeof child === 'string' ? document.createTextNode(child) : child);
  }
  return node;
}

/** The data attributes by which a fixed label names its message key. */
export type I18nAttribute = 'data-i18n-title' | 'data-i18n-text' | 'data-i18n-aria';
const ALL_I18N: readonly I18nAttribute[] = ['data-i18n-title', 'data-i18n-text', 'data-i18n-aria'];

/**
 * Gives every element in `root` (itself included) that carries one of the attributes its key's
 * text in the current language: a title is also its accessible name.
 */
export function retranslate(root: Element, attributes: readonly I18nAttribute[] = ALL_I18N): void {
  for (const attribute of attributes) {
    const found = [...(root.matches(`[${attribute}]`) ? [root] : []), ...root.querySelectorAll(`[${attribute}]`)];
    for (const node of found) {
      const text = translate(node.getAttribute(attribute) ?? '');
      if (attribute === 'data-i18n-text') {
        if (node.textContent !== text) node.textContent = text;
      } else {
        if (attribute === 'data-i18n-title') node.setAttribute('title', text);
        node.setAttribute('aria-label', text);
      }
    }
  }
}
