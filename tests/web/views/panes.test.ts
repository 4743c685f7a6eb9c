// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';

import { setLocale, translate } from '../../../web/src/i18n';
import type { LayoutNode, Tab } from '../../../web/src/model/config';
import { PANE_RESIZE_EVENT, PaneView, type PaneRenderContext, type PaneViewCallbacks } from '../../../web/src/views/panes';
import { framesByHand } from '../support/frames';
import { keyDown, paneRuntime as runtime } from '../support/views';

const pane = (id: string, cwd: string | null = null): LayoutNode => ({ type: 'pane', id, cwd });
const split = (direction: 'horizontal' | 'vertical', ratio: number, a: LayoutNode, b: LayoutNode): LayoutNode => ({
  type: 'split',
  direction,
  ratio,
  children: [a, b],
});
const tabOf = (layout: LayoutNode, cwd: string | null = null): Tab => ({ id: 't1', title: null, cwd, layout, activePaneId: null });
const context = (layout: LayoutNode, extra: Partial<PaneRenderContext> = {}): PaneRenderContext => ({
  focusedPaneId: null,
  runtime: new Map(),
  tab: tabOf(layout),
  workspaceRoot: '',
  ...extra,
});

let callbacks: { [K in keyof PaneViewCallbacks]: Mock<PaneViewCallbacks[K]> };
let view: PaneView;
let frames: ReturnType<typeof framesByHand>;
let resized: string[];
const onResize = (e: Event) => resized.push((e as CustomEvent<{ id: string }>).detail.id);

/** Renders into the page, as the application puts the result into the stage. */
function show(ctx: PaneRenderContext): HTMLElement {
  const inner = view.render(ctx);
  document.body.replaceChildren(inner);
  return inner;
}
const paneEl = (id: string) => document.querySelector(`[data-pane-id="${id}"]`) as HTMLElement;
const press = (target: Element, type = 'mousedown') =>
  target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: 30, clientY: 40 }));
const pointer = (target: Element, type: string, clientX: number, clientY = 0) =>
  target.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, clientX, clientY }));
const grows = (container: Element) =>
  [...container.children].filter((c) => c.classList.contains('split-child')).map((c) => (c as HTMLElement).style.flexGrow);

beforeEach(() => {
  setLocale('en');
  callbacks = {
    onFocus: vi.fn(),
    onContextMenu: vi.fn(),
    onRestart: vi.fn(),
    onClosePane: vi.fn(),
    onSplit: vi.fn(),
    onCopy: vi.fn(),
    onPaste: vi.fn(),
    onRatio: vi.fn(),
  };
  view = new PaneView(callbacks);
  frames = framesByHand();
  resized = [];
  window.addEventListener(PANE_RESIZE_EVENT, onResize);
});
afterEach(() => {
  window.removeEventListener(PANE_RESIZE_EVENT, onResize);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.className = '';
  document.body.innerHTML = '';
});

describe('the tree', () => {
  it('nests splits with their splitters and ratios, and keeps each pane element across rebuilds', () => {
    const inner = show(context(split('horizontal', 0.3, pane('a'), pane('b'))));
    const outer = inner.firstElementChild as HTMLElement;
    expect(inner.className).toBe('stage-inner');
    expect(outer.className).toBe('split split-h');
    expect(grows(outer)).toEqual(['0.3', '0.7']);
    const bar = outer.querySelector('.splitter') as HTMLElement;
    expect([bar.className, bar.getAttribute('role'), bar.getAttribute('aria-orientation'), bar.getAttribute('tabindex')]).toEqual([
      'splitter splitter-v',
      'separator',
      'vertical',
      '0',
    ]);
    const a = paneEl('a');
    const mount = a.querySelector('[data-term-mount="a"]') as HTMLElement;
    mount.append(document.createElement('canvas')); // stands for the terminal component

    show(context(split('horizontal', 0.3, pane('a'), split('vertical', 0.5, pane('b'), pane('c')))));
    expect(paneEl('a')).toBe(a);
    expect(paneEl('a').querySelector('[data-term-mount="a"] canvas')).not.toBeNull();
    const inside = document.querySelector('.split-v') as HTMLElement;
    expect(inside.querySelector('.splitter')?.className).toBe('splitter splitter-h');
    expect(inside.querySelector('.splitter')?.getAttribute('aria-orientation')).toBe('horizontal');

    const b = paneEl('b');
    view.prune(['a', 'c']);
    expect([...view.pool.keys()]).toEqual(['a', 'c']);
    show(context(split('horizontal', 0.5, pane('a'), pane('b'))));
    expect(paneEl('b')).not.toBe(b);
    expect(paneEl('a')).toBe(a);
  });

  it('builds the pane chrome: header buttons, the mount and the hidden overlay', () => {
    show(context(pane('p')));
    const root = paneEl('p');
    expect([...root.children].map((c) => c.className)).toEqual(['pane-header', 'pane-body', 'pane-overlay']);
    const buttons = [...root.querySelectorAll('.pane-actions .icon-btn')];
    expect(buttons.map((b) => b.getAttribute('data-i18n-title'))).toEqual([
      'pane.splitRight',
      'pane.splitDown',
      'pane.copy',
      'pane.paste',
      'pane.close',
    ]);
    expect(buttons[0].getAttribute('aria-label')).toBe(translate('pane.splitRight'));
    expect(buttons[0].querySelector('svg')?.getAttribute('width')).toBe('13');
    const overlay = root.querySelector('.pane-overlay') as HTMLElement;
    expect([overlay.getAttribute('aria-hidden'), overlay.style.display]).toEqual(['true', 'none']);
  });

  it('hands over a pane\'s mount while the pane is drawn, and none for a pane not drawn', () => {
    show(context(split('horizontal', 0.5, pane('a'), pane('b'))));
    const mount = view.mountFor('a');
    expect(mount?.getAttribute('data-term-mount')).toBe('a');
    expect(paneEl('a').contains(mount as Node)).toBe(true);
    show(context(pane('b'))); // another tab: a's chrome stays in the pool, out of the page
    expect(view.mountFor('a')).toBeNull();
    expect(view.mountFor('none')).toBeNull();
    show(context(pane('a')));
    expect(view.mountFor('a')).toBe(mount);
  });
});

describe('pane state', () => {
  it.each([
    ['nothing at all', {}, null, '', 'shell'],
    ['a runtime title, unchanged even when it looks like a path', { title: 'C:\\tools', cwd: '/srv/app' }, '/t', '/w', 'C:\\tools'],
    ['the runtime cwd with a trailing separator', { cwd: '/home/me/proj/' }, '/t', '/w', 'proj'],
    ['a runtime cwd of separators only', { cwd: '//' }, '/t', '/w', '//'],
    ['the tab cwd', {}, 'D:\\work\\api', '/w', 'api'],
    ['the workspace root', {}, null, '/home/me/site', 'site'],
  ])('titles the pane from %s', (_name, fields, tabCwd, root, expected) => {
    const layout = pane('p');
    show(context(layout, { runtime: new Map([['p', runtime('p', fields)]]), tab: tabOf(layout, tabCwd), workspaceRoot: root }));
    expect(paneEl('p').querySelector('.pane-title')?.textContent).toBe(expected);
  });

  it('shows focus and the exited overlay, and updates state without touching the tree', () => {
    const layout = split('horizontal', 0.5, pane('a'), pane('b'));
    const inner = show(context(layout, { focusedPaneId: 'a' }));
    expect([paneEl('a').classList.contains('is-focused'), paneEl('b').classList.contains('is-focused')]).toEqual([true, false]);

    setLocale('zh-Hans');
    view.updateState(context(layout, { focusedPaneId: 'b', runtime: new Map([['b', runtime('b', { exited: true })]]) }));
    expect(document.body.firstElementChild).toBe(inner);
    const b = paneEl('b');
    expect([paneEl('a').classList.contains('is-focused'), b.classList.contains('is-focused'), b.classList.contains('is-exited')]).toEqual([
      false,
      true,
      true,
    ]);
    const overlay = b.querySelector('.pane-overlay') as HTMLElement;
    expect([overlay.getAttribute('aria-hidden'), overlay.style.display, overlay.textContent]).toEqual(['false', '', '这个面板的 shell 已退出重启']);
    expect(b.querySelector('.pane-overlay button')?.getAttribute('aria-label')).toBe('重启 shell');
    expect(b.querySelector('.icon-btn')?.getAttribute('title')).toBe('向右分屏 (Ctrl+Shift+D)');

    view.updateState(context(layout, { runtime: new Map([['b', runtime('b', { exited: false })]]) }));
    expect([b.classList.contains('is-exited'), overlay.getAttribute('aria-hidden'), overlay.style.display]).toEqual([false, 'true', 'none']);
  });
});

describe('pane events', () => {
  it('focuses on a press in the pane, but not from a header or restart button', () => {
    show(context(pane('p')));
    const root = paneEl('p');
    press(root.querySelector('.term-mount') as Element);
    expect(callbacks.onFocus.mock.calls).toEqual([['p']]);
    for (const button of root.querySelectorAll('button')) {
      press(button);
      button.click();
    }
    expect(callbacks.onFocus).toHaveBeenCalledTimes(1);
    expect(callbacks.onSplit.mock.calls).toEqual([['horizontal'], ['vertical']]);
    expect([callbacks.onCopy.mock.calls.length, callbacks.onPaste.mock.calls.length]).toEqual([1, 1]);
    expect(callbacks.onClosePane.mock.calls).toEqual([['p']]);
    expect(callbacks.onRestart.mock.calls).toEqual([['p']]);
  });

  it('focuses before opening the context menu at the pointer, suppressing the browser menu', () => {
    const order: string[] = [];
    callbacks.onFocus.mockImplementation((id) => order.push(`focus ${id}`));
    callbacks.onContextMenu.mockImplementation((id, x, y) => order.push(`menu ${id} ${x},${y}`));
    show(context(pane('p')));
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 30, clientY: 40 });
    paneEl('p').querySelector('.pane-title')?.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(order).toEqual(['focus p', 'menu p 30,40']);
  });
});

describe('splitters', () => {
  // A split container 200 pixels wide at x 100 (and 100 high at y 50), as the browser would lay it out.
  function splitAt(direction: 'horizontal' | 'vertical', ratio = 0.5, rtl = false) {
    const inner = show(context(split(direction, ratio, pane('a'), split('vertical', 0.5, pane('b'), pane('c')))));
    if (rtl) inner.style.direction = 'rtl';
    const container = inner.firstElementChild as HTMLElement;
    vi.spyOn(container, 'getBoundingClientRect').mockReturnValue({ left: 100, right: 300, width: 200, top: 50, height: 100 } as DOMRect);
    return { container, bar: container.querySelector(':scope > .splitter') as HTMLElement };
  }

  it('drags with the clamp, one notification per frame, and commits once on release', () => {
    const { container, bar } = splitAt('horizontal');
    pointer(bar, 'pointerdown', 200);
    expect(document.body.classList.contains('dragging-col')).toBe(true);
    pointer(bar, 'pointermove', 250);
    expect(grows(container)).toEqual(['0.75', '0.25']);
    pointer(bar, 'pointermove', 1000);
    expect(grows(container)).toEqual(['0.88', '0.12']);
    expect(resized).toEqual([]);
    frames.runFrame();
    expect(resized).toEqual(['a', 'b', 'c']);
    expect(callbacks.onRatio).not.toHaveBeenCalled();

    resized = [];
    pointer(bar, 'pointermove', 150);
    pointer(bar, 'pointerup', -50);
    expect(callbacks.onRatio.mock.calls).toEqual([[[], 0.12]]);
    expect(grows(container)).toEqual(['0.12', '0.88']);
    expect(resized).toEqual(['a', 'b', 'c']);
    expect(document.body.className).toBe('');
    expect(frames.pending).toBe(0); // the queued frame went with the drag

    pointer(bar, 'pointermove', 250); // the drag's listeners are gone
    expect(grows(container)).toEqual(['0.12', '0.88']);
  });

  it('drags a stacked split by height, and a cancel commits like a release', () => {
    const { container, bar } = splitAt('vertical');
    pointer(bar, 'pointerdown', 0, 100);
    expect(document.body.classList.contains('dragging-row')).toBe(true);
    pointer(bar, 'pointercancel', 0, 80);
    expect(callbacks.onRatio.mock.calls).toEqual([[[], 0.3]]);
    expect(grows(container)).toEqual(['0.3', '0.7']);
    expect(document.body.className).toBe('');
  });

  it('drops a drag\'s queued notification when the view is disposed', () => {
    const { bar } = splitAt('horizontal');
    pointer(bar, 'pointerdown', 200);
    pointer(bar, 'pointermove', 250);
    expect(frames.pending).toBe(1);
    view.dispose();
    expect(frames.pending).toBe(0);
  });

  it('passes the inner split\'s path', () => {
    splitAt('horizontal');
    const inner = document.querySelector('.split-v') as HTMLElement;
    keyDown(inner.querySelector('.splitter') as Element, 'ArrowDown');
    expect(callbacks.onRatio.mock.calls).toEqual([[[1], 0.52]]);
  });

  it('ends a drag whose splitter lost the pointer capture without a release, committing nothing', () => {
    const { bar } = splitAt('horizontal');
    pointer(bar, 'pointerdown', 200);
    bar.dispatchEvent(new PointerEvent('lostpointercapture', { pointerId: 1 }));
    expect(document.body.className).toBe('');
    pointer(bar, 'pointerup', 250);
    expect(callbacks.onRatio).not.toHaveBeenCalled();
  });

  it('steps with the arrow keys along its own direction only, up to the clamp', () => {
    const { container, bar } = splitAt('horizontal');
    const across = keyDown(bar, 'ArrowUp');
    expect(across.defaultPrevented).toBe(false);
    expect(callbacks.onRatio).not.toHaveBeenCalled();

    const large = keyDown(bar, 'ArrowRight', true);
    expect(large.defaultPrevented).toBe(true);
    expect(callbacks.onRatio.mock.calls[0]).toEqual([[], 0.58]);
    expect(resized).toEqual(['a', 'b', 'c']);
    for (let i = 0; i < 20; i++) keyDown(bar, 'ArrowRight');
    expect(callbacks.onRatio.mock.calls.at(-1)).toEqual([[], 0.88]);
    expect(grows(container)).toEqual(['0.88', '0.12']);
    keyDown(bar, 'ArrowLeft');
    expect(callbacks.onRatio.mock.calls.at(-1)?.[1]).toBeCloseTo(0.86);
  });

  it('measures a side-by-side split from the right under a right-to-left language', () => {
    const { bar } = splitAt('horizontal', 0.5, true);
    keyDown(bar, 'ArrowLeft'); // the splitter moves left: the first child, on the right, grows
    expect(callbacks.onRatio.mock.calls[0]).toEqual([[], 0.52]);
    pointer(bar, 'pointerdown', 200);
    pointer(bar, 'pointerup', 250);
    expect(callbacks.onRatio.mock.calls[1]).toEqual([[], 0.25]);
  });
});
