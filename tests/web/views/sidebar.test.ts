// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';

import { setLocale, translate } from '../../../web/src/i18n';
import type { Workspace } from '../../../web/src/model/config';
import { shortenRoot, Sidebar, type SidebarCallbacks } from '../../../web/src/views/sidebar';
import { keyDown as key } from '../support/views';

const workspace = (id: string, name: string, root: string): Workspace => ({ id, name, root, tabs: [], activeTabId: null });
const WORKSPACES = [workspace('w1', 'api', 'D:\\work\\clients\\api'), workspace('w2', 'notes', '/home/me')];

let callbacks: { [K in keyof SidebarCallbacks]: Mock<SidebarCallbacks[K]> };
let sidebar: Sidebar;
const items = () => [...sidebar.listEl.querySelectorAll<HTMLElement>('.ws-item')];

beforeEach(() => {
  setLocale('en');
  callbacks = { onSelect: vi.fn(), onEdit: vi.fn(), onRemove: vi.fn(), onAdd: vi.fn() };
  sidebar = new Sidebar(callbacks);
  document.body.append(sidebar.root);
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('shortenRoot', () => {
  it.each([
    ['', ''],
    ['C:\\proj', 'C:\\proj'],
    ['/home/me', '/home/me'],
    ['D:\\work\\clients\\api\\', '…\\clients\\api'],
    ['/srv/www/site', '…/www/site'],
    ['C:/Users/me\\proj', '…\\me\\proj'],
  ])('shortens %j to %j', (root, shown) => {
    expect(shortenRoot(root)).toBe(shown);
  });
});

describe('render', () => {
  it('lists the workspaces with shortened roots, counts (0 when missing) and the active mark', () => {
    sidebar.render({ workspaces: WORKSPACES, activeId: 'w2', open: true, paneCounts: new Map([['w1', 3]]) });
    expect(sidebar.root.getAttribute('data-open')).toBe('true');
    expect(
      items().map((i) => [
        i.className,
        i.getAttribute('data-ws-id'),
        i.getAttribute('title'),
        i.getAttribute('aria-current'),
        i.querySelector('.ws-name')?.textContent,
        i.querySelector('.ws-path')?.textContent,
        i.querySelector('.ws-count')?.textContent,
      ]),
    ).toEqual([
      ['ws-item', 'w1', 'D:\\work\\clients\\api', null, 'api', '…\\clients\\api', '3'],
      ['ws-item is-active', 'w2', '/home/me', 'true', 'notes', '/home/me', '0'],
    ]);
    const tools = [...items()[0].querySelectorAll('.ws-tools button')];
    expect(tools.map((t) => [t.className, t.getAttribute('aria-label')])).toEqual([
      ['icon-btn tiny', translate('sidebar.edit')],
      ['icon-btn tiny', translate('sidebar.remove')],
    ]);

    sidebar.render({ workspaces: WORKSPACES, activeId: 'w1', open: false, paneCounts: { w2: 5 } });
    expect(sidebar.root.getAttribute('data-open')).toBe('false');
    expect(items().map((i) => i.querySelector('.ws-count')?.textContent)).toEqual(['0', '5']);
  });

  it('shows only the empty-list text without workspaces, keeps the add button, and follows the language', () => {
    sidebar.render({ workspaces: [], activeId: null, open: true, paneCounts: new Map() });
    expect([...sidebar.listEl.children].map((c) => [c.tagName, c.className, c.textContent])).toEqual([
      ['P', 'ws-empty', translate('sidebar.empty')],
    ]);
    sidebar.addBtn.click();
    expect(callbacks.onAdd).toHaveBeenCalledOnce();

    setLocale('zh-Hans');
    sidebar.render({ workspaces: [], activeId: null, open: true, paneCounts: new Map() });
    expect([sidebar.labelEl.textContent, sidebar.hintEl.textContent, sidebar.root.getAttribute('aria-label')]).toEqual([
      '工作区',
      'Ctrl+Shift+E 分屏 · Ctrl+, 设置',
      '工作区列表',
    ]);
    expect([sidebar.addBtn.getAttribute('title'), sidebar.addBtn.getAttribute('aria-label')]).toEqual(['新建工作区', '新建工作区']);
  });
});

describe('events', () => {
  it('selects by click, Enter or space on the item; the tools edit and delete without selecting', () => {
    sidebar.render({ workspaces: WORKSPACES, activeId: 'w1', open: true, paneCounts: new Map() });
    const [first, second] = items();
    second.querySelector('.ws-name')?.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(key(first, 'Enter').defaultPrevented).toBe(true);
    expect(key(first, ' ').defaultPrevented).toBe(true);
    expect(key(first, 'a').defaultPrevented).toBe(false);
    const [edit, remove] = [...second.querySelectorAll('button')];
    key(edit, 'Enter'); // the button's own key, not the item's
    edit.click();
    remove.click();
    expect(callbacks.onSelect.mock.calls).toEqual([['w2'], ['w1'], ['w1']]);
    expect(callbacks.onEdit.mock.calls).toEqual([['w2']]);
    expect(callbacks.onRemove.mock.calls).toEqual([['w2']]);
  });

  it('updates the items in place across renders and drops those of removed workspaces', () => {
    sidebar.render({ workspaces: WORKSPACES, activeId: 'w1', open: true, paneCounts: new Map() });
    const [first, second] = items();
    sidebar.render({ workspaces: [{ ...WORKSPACES[0], name: 'api-v2' }, WORKSPACES[1]], activeId: 'w2', open: true, paneCounts: new Map() });
    expect(items().map((item, i) => item === [first, second][i])).toEqual([true, true]);
    expect([first.querySelector('.ws-name')?.textContent, first.hasAttribute('aria-current'), second.className]).toEqual(['api-v2', false, 'ws-item is-active']);
    sidebar.render({ workspaces: [WORKSPACES[1]], activeId: 'w2', open: true, paneCounts: new Map() });
    sidebar.render({ workspaces: WORKSPACES, activeId: 'w2', open: true, paneCounts: new Map() });
    expect(items()[0]).not.toBe(first);
    expect(items()[1]).toBe(second);
  });
});
