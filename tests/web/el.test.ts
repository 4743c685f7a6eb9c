// @vitest-environment happy-dom
// The element factory, the icon builder and the re-translation of fixed labels.
import { afterEach, describe, expect, it } from 'vitest';

import { el, retranslate } from '../../web/src/el';
import { setLocale } from '../../web/src/i18n';
import { icons, svgIcon } from '../../web/src/icons';

afterEach(() => setLocale('en'));

describe('el', () => {
  it('applies attributes in order by their rules', () => {
    const input = el('input', {
      class: 'input input-number',
      id: 7,
      tabindex: 0,
      disabled: true,
      hidden: false,
      title: null,
      'aria-label': undefined,
      value: 12,
      'data-x': '',
    });
    expect(input).toBeInstanceOf(HTMLInputElement);
    expect(input.getAttributeNames()).toEqual(['class', 'id', 'tabindex', 'disabled', 'data-x']);
    expect([...input.classList]).toEqual(['input', 'input-number']);
    expect(input.getAttribute('tabindex')).toBe('0');
    expect(input.getAttribute('disabled')).toBe('');
    expect(input.value).toBe('12'); // the property, not an attribute
  });

  it('appends children in order, skipping placeholders but keeping empty texts', () => {
    const b = el('b', {}, ['bold']);
    const span = el('span', {}, ['', null, 'a', false, undefined, b, 'c']);
    expect([...span.childNodes].map((n) => n.nodeType === 3 ? `text:${n.textContent}` : n.nodeName)).toEqual([
      'text:',
      'text:a',
      'B',
      'text:c',
    ]);
    expect(el('div').childNodes).toHaveLength(0);
  });
});

describe('icons', () => {
  it('draws outlines at the asked size on the 16-unit box', () => {
    const svg = svgIcon(icons.close, 11);
    expect(svg.namespaceURI).toBe('http://www.w3.org/2000/svg');
    expect(svg.getAttributeNames().map((n) => [n, svg.getAttribute(n)])).toEqual([
      ['viewBox', '0 0 16 16'],
      ['width', '11'],
      ['height', '11'],
      ['fill', 'none'],
      ['stroke', 'currentColor'],
      ['stroke-width', '1.4'],
      ['stroke-linecap', 'round'],
      ['stroke-linejoin', 'round'],
      ['aria-hidden', 'true'],
    ]);
    expect(svgIcon(icons.plus).getAttribute('width')).toBe('16');
  });

  it('holds the fifteen icons with their shapes in drawing order', () => {
    const shapes = Object.fromEntries(
      Object.entries(icons).map(([name, markup]) => [name, [...svgIcon(markup).children].map((c) => c.tagName)]),
    );
    expect(shapes).toEqual({
      plus: ['path'],
      close: ['path'],
      splitVertical: ['rect', 'path'],
      splitHorizontal: ['rect', 'path'],
      settings: ['circle', 'path'],
      sidebar: ['rect', 'path'],
      folder: ['path'],
      restart: ['path', 'path'],
      edit: ['path'],
      trash: ['path'],
      copy: ['rect', 'path'],
      paste: ['path', 'rect'],
      check: ['path'],
      warn: ['path', 'circle'],
      info: ['circle', 'path'],
    });
    const paste = svgIcon(icons.paste).querySelector('rect')!;
    expect(['x', 'y', 'width', 'height', 'rx'].map((a) => paste.getAttribute(a))).toEqual(['6', '2', '4', '2.6', '0.8']);
  });
});

describe('retranslate', () => {
  it('gives every marked element, the root included, its text in the current language', () => {
    const close = el('button', { 'data-i18n-title': 'pane.close' });
    const label = el('span', { 'data-i18n-text': 'pane.restart' }, ['stale']);
    const root = el('div', { 'data-i18n-aria': 'sidebar.listAria' }, [close, el('p', {}, [label])]);
    setLocale('zh-Hans');
    retranslate(root);
    expect([close.title, close.getAttribute('aria-label')]).toEqual(['关闭面板 (Ctrl+Shift+W)', '关闭面板 (Ctrl+Shift+W)']);
    expect(label.textContent).toBe('重启');
    expect(root.getAttribute('aria-label')).toBe('工作区列表');
    setLocale('de');
    retranslate(root, ['data-i18n-title']);
    expect(close.title).toBe('Close pane (Ctrl+Shift+W)');
    expect(label.textContent).toBe('重启'); // only titles were asked for
  });
});
