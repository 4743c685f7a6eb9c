// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';

import { setLocale, translate } from '../../../web/src/i18n';
import type { LayoutNode, Tab, Workspace } from '../../../web/src/model/config';
import { paneCount, TabBar, tabTitle, type TabBarCallbacks, type TabBarContext } from '../../../web/src/views/tabbar';
import { framesByHand } from '../support/frames';
import { keyDown as key, paneRuntime as runtime } from '../support/views';

const pane = (id: string): LayoutNode => ({ type: 'pane', id, cwd: null });
const split = (a: LayoutNode, b: LayoutNode): LayoutNode => ({ type: 'split', direction: 'horizontal', ratio: 0.5, children: [a, b] });
const tab = (id: string, fields: Partial<Tab> = {}): Tab => ({ id, title: null, cwd: null, layout: pane(`${id}-p`), activePaneId: `${id}-p`, ...fields });

const TABS = [
  tab('t1', { title: 'server', cwd: '/srv/app', layout: split(pane('a'), split(pane('b'), pane('c'))) }),
  tab('t2', { cwd: '/home/me/notes' }),
  tab('t3'),
];
const WS: Workspace = { id: 'w1', name: 'proj', root: '/home/me/proj', tabs: TABS, activeTabId: 't2' };

let callbacks: { [K in keyof TabBarCallbacks]: Mock<TabBarCallbacks[K]> };
let bar: TabBar;
let frames: ReturnType<typeof framesByHand>;

const context = (extra: Partial<TabBarContext> = {}): TabBarContext => ({
  ws: WS,
  tab: TABS[1],
  titleFor: (t, i) => tabTitle(t, i, new Map()),
  editingTabId: null,
  ...extra,
});
const tabEls = () => [...bar.tabsEl.querySelectorAll<HTMLElement>('.tab')];
const input = () => bar.tabsEl.querySelector('.tab-rename') as HTMLInputElement;

beforeEach(() => {
  setLocale('en');
  callbacks = {
    onToggleSidebar: vi.fn(),
    onAddTab: vi.fn(),
    onSettings: vi.fn(),
    onSplit: vi.fn(),
    onWorkspaceMenu: vi.fn(),
    onSelectTab: vi.fn(),
    onCloseTab: vi.fn(),
    onBeginRename: vi.fn(),
    onRenameTab: vi.fn(),
  };
  frames = framesByHand();
  bar = new TabBar(callbacks);
  document.body.append(bar.root);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('labels and counts', () => {
  it.each([
    ['its own title', { title: 'mine' }, { title: 'vim', cwd: '/x' }, 'mine'],
    ['the active pane\'s title', {}, { title: 'vim', cwd: '/x/y' }, 'vim'],
    ['the last folder of the pane\'s directory', { cwd: '/tab' }, { cwd: 'C:\\src\\api\\' }, 'api'],
    ['the last folder of the tab\'s directory', { cwd: '/home/me/site' }, {}, 'site'],
    ['"Tab n" from its position', {}, {}, 'Tab 3'],
  ])('labels a tab with %s', (_name, fields, paneFields, expected) => {
    const t = tab('t', fields);
    expect(tabTitle(t, 2, new Map([['t-p', runtime('t-p', paneFields)]]))).toBe(expected);
  });

  it('counts the leaves of a layout', () => {
    expect([paneCount(pane('a')), paneCount(TABS[0].layout)]).toEqual([1, 3]);
  });
});

describe('render', () => {
  it('shows the workspace, one element per tab with badge, tooltip and close label, and scrolls the active tab into view', () => {
    const box = (left: number, width: number) => ({ left, right: left + width, width }) as DOMRect;
    bar.render(context());
    // The strip shows 0 to 100; the active tab lies at 150 to 230.
    vi.spyOn(bar.tabsEl, 'getBoundingClientRect').mockReturnValue(box(0, 100));
    vi.spyOn(tabEls()[1], 'getBoundingClientRect').mockReturnValue(box(150, 80));
    expect([bar.wsLabelEl.textContent, bar.rootPathEl.textContent, bar.rootPathEl.getAttribute('title')]).toEqual([
      'proj',
      '/home/me/proj',
      '/home/me/proj',
    ]);
    expect(
      tabEls().map((t) => [
        t.className,
        t.getAttribute('tabindex'),
        t.getAttribute('aria-selected'),
        t.getAttribute('data-tab-id'),
        t.getAttribute('title'),
        t.querySelector('.tab-label')?.textContent,
        t.querySelector('.tab-meta')?.textContent ?? null,
        t.querySelector('.tab-close')?.getAttribute('aria-label'),
      ]),
    ).toEqual([
      ['tab', '-1', 'false', 't1', 'server（3 panes）· /srv/app', 'server', '3', 'Close server'],
      ['tab is-active', '0', 'true', 't2', '/home/me/notes', 'notes', null, 'Close notes'],
      ['tab', '-1', 'false', 't3', 'Tab 3', 'Tab 3', null, 'Close Tab 3'],
    ]);
    expect(tabEls()[0].querySelector('.tab-meta')?.getAttribute('title')).toBe('3 panes');
    expect(tabEls()[0].querySelector('.tab-close')?.getAttribute('title')).toBe(translate('tabbar.closeTab'));

    expect(bar.tabsEl.scrollLeft).toBe(0);
    frames.runFrame();
    expect(bar.tabsEl.scrollLeft).toBe(130);
  });

  it('shows the product name and no tabs without a workspace, and re-translates its buttons', () => {
    bar.render(context());
    setLocale('zh-Hans');
    bar.render(context({ ws: null, tab: null }));
    expect([bar.wsLabelEl.textContent, bar.rootPathEl.textContent, bar.tabsEl.childElementCount]).toEqual(['塔维', '', 0]);
    expect(bar.tabsEl.getAttribute('aria-label')).toBe('标签');
    expect([...bar.root.querySelectorAll('.icon-btn')].map((b) => b.getAttribute('title'))).toEqual([
      '切换侧栏 (Ctrl+B)',
      '新建标签 (Ctrl+Shift+T)',
      '向右分屏 (Ctrl+Shift+D)',
      '向下分屏 (Ctrl+Shift+E)',
      '设置 (Ctrl+,)',
    ]);
  });

  it('ends on dispose the frames it queued and its size observer', () => {
    const disconnect = vi.spyOn(ResizeObserver.prototype, 'disconnect');
    bar.render(context());
    expect(frames.pending).toBe(1);
    bar.dispose();
    expect(frames.pending).toBe(0);
    expect(disconnect).toHaveBeenCalledOnce();
  });
});

describe('events', () => {
  it('reports the buttons and the workspace menu below the name', () => {
    vi.spyOn(bar.wsLabelEl, 'getBoundingClientRect').mockReturnValue({ left: 40, bottom: 30 } as DOMRect);
    bar.render(context());
    for (const button of bar.root.querySelectorAll<HTMLElement>('.icon-btn')) button.click();
    bar.wsLabelEl.click();
    expect([callbacks.onToggleSidebar.mock.calls.length, callbacks.onAddTab.mock.calls.length, callbacks.onSettings.mock.calls.length]).toEqual([1, 1, 1]);
    expect(callbacks.onSplit.mock.calls).toEqual([['horizontal'], ['vertical']]);
    expect(callbacks.onWorkspaceMenu.mock.calls).toEqual([[40, 34]]);
  });

  it('selects on click, closes on middle click or the close button, and begins a rename on double click', () => {
    bar.render(context());
    const [first, second] = tabEls();
    first.click();
    const middle = new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true });
    second.querySelector('.tab-label')?.dispatchEvent(middle);
    first.dispatchEvent(new MouseEvent('auxclick', { button: 2, bubbles: true, cancelable: true }));
    bar.root.dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true }));
    (first.querySelector('.tab-close') as HTMLElement).click();
    const dbl = new MouseEvent('dblclick', { bubbles: true, cancelable: true });
    second.dispatchEvent(dbl);
    expect(middle.defaultPrevented).toBe(true);
    expect(dbl.defaultPrevented).toBe(true);
    expect(callbacks.onSelectTab.mock.calls).toEqual([['t1']]);
    expect(callbacks.onCloseTab.mock.calls).toEqual([['t2'], ['t1']]);
    expect(callbacks.onBeginRename.mock.calls).toEqual([['t2']]);
  });
});

describe('renaming in place', () => {
  function beginRename(tabId: string) {
    bar.render(context({ editingTabId: tabId }));
    const field = input();
    frames.runFrame();
    return field;
  }

  it('starts from the derived label, selected and focused, and survives renders untouched', () => {
    const field = beginRename('t2');
    expect([field.value, field.getAttribute('aria-label'), field.getAttribute('spellcheck')]).toEqual(['notes', translate('tabbar.renameAria'), 'false']);
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 5]);
    field.value = 'half-typ';
    bar.render(context({ editingTabId: 't2' }));
    expect(input()).toBe(field);
    expect(field.value).toBe('half-typ');
    expect(document.activeElement).toBe(field);
  });

  it.each([
    ['Enter accepts the trimmed text', 't2', '  docs  ', (f: HTMLInputElement) => key(f, 'Enter'), 'docs'],
    ['Escape gives back the stored title', 't1', 'other', (f: HTMLInputElement) => key(f, 'Escape'), 'server'],
    ['Escape on an untitled tab gives the empty text', 't2', 'other', (f: HTMLInputElement) => key(f, 'Escape'), ''],
    ['losing the focus accepts', 't3', 'build ', (f: HTMLInputElement) => f.blur(), 'build'],
  ])('settles once: %s', (_name, tabId, typed, act, expected) => {
    const field = beginRename(tabId);
    field.value = typed;
    act(field);
    field.blur();
    key(field, 'Enter');
    expect(callbacks.onRenameTab.mock.calls).toEqual([[tabId, expected]]);
  });

  it('keeps its keys and clicks from the tab, and ends when the focus leaves it', () => {
    const bubbled = vi.fn();
    document.addEventListener('keydown', bubbled);
    const field = beginRename('t2');
    key(field, 'x');
    field.click();
    field.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    field.dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true }));
    field.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    tabEls()[0].click(); // while the field is still active: nothing is selected
    expect([bubbled.mock.calls.length, callbacks.onSelectTab.mock.calls.length, callbacks.onBeginRename.mock.calls.length, callbacks.onCloseTab.mock.calls.length]).toEqual([0, 0, 0, 0]);
    document.removeEventListener('keydown', bubbled);

    field.blur();
    tabEls()[0].click();
    expect(callbacks.onRenameTab.mock.calls).toEqual([['t2', 'notes']]);
    expect(callbacks.onSelectTab.mock.calls).toEqual([['t1']]);
  });

  it('accepts first and then selects the tab pressed while renaming, even when the release lands elsewhere', () => {
    const order: string[] = [];
    callbacks.onRenameTab.mockImplementation((id, text) => order.push(`rename ${id} ${text}`));
    callbacks.onSelectTab.mockImplementation((id) => order.push(`select ${id}`));
    const field = beginRename('t2');
    field.value = 'docs';
    const [first] = tabEls();
    first.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    field.blur();
    first.click(); // the release on the same tab adds nothing
    expect(order).toEqual(['rename t2 docs', 'select t1']);

    bar.render(context({ tab: TABS[0] })); // the application has cleared the edit
    expect(input()).toBeNull();
    first.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    first.click();
    expect(order).toEqual(['rename t2 docs', 'select t1', 'select t1']);
  });

  it('updates the tab elements in place, so a press and a release around a redraw still click', () => {
    bar.render(context());
    const before = tabEls();
    const labels = before.map((t) => t.querySelector('.tab-label'));
    const renamed = { ...TABS[2], title: 'logs', layout: split(pane('x'), pane('y')) };
    bar.render(context({ ws: { ...WS, tabs: [TABS[0], TABS[1], renamed] }, tab: TABS[0] }));
    expect(tabEls().map((t, i) => t === before[i] && t.querySelector('.tab-label') === labels[i])).toEqual([true, true, true]);
    expect([tabEls()[0].className, tabEls()[1].className]).toEqual(['tab is-active', 'tab']);
    expect([labels[2]?.textContent, tabEls()[2].querySelector('.tab-meta')?.textContent]).toEqual(['logs', '2']);
  });
});
