// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';

import { translate } from '../../../web/src/i18n';
import type { ConfirmRequest, PromptRequest } from '../../../web/src/store';
import { OverlayLayer, type OverlayCallbacks } from '../../../web/src/views/overlay';
import { framesByHand } from '../support/frames';
import { watchListeners } from '../support/listeners';

let callbacks: { [K in keyof OverlayCallbacks]: Mock<OverlayCallbacks[K]> };
let layer: OverlayLayer;

const confirmRequest = (danger: boolean): ConfirmRequest => ({
  title: 'Close pane',
  body: 'Still running',
  confirmText: 'Close',
  danger,
  resolve: () => {},
});
const promptRequest = (extra: Partial<PromptRequest> = {}): PromptRequest => ({
  title: 'New workspace',
  label: 'Name',
  value: 'proj',
  resolve: () => {},
  ...extra,
});
const press = (target: Element) => target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
const key = (target: Element, k: string) => target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
const buttons = (host: Element) => [...host.querySelectorAll('button')];

beforeEach(() => {
  callbacks = { onConfirmResult: vi.fn(), onPromptResult: vi.fn(), onPickDirectory: vi.fn() };
  layer = new OverlayLayer(callbacks);
  document.body.append(layer.root);
});
afterEach(() => {
  layer.closeMenu();
  document.body.innerHTML = '';
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('toasts', () => {
  it('shows exactly the given toasts in order, with the kind\'s class and icon', () => {
    layer.renderToasts([
      { id: 1, kind: 'error', text: 'broken' },
      { id: 2, kind: 'success', text: 'done' },
    ]);
    layer.renderToasts([
      { id: 2, kind: 'success', text: 'done' },
      { id: 3, kind: 'info', text: 'hello' },
    ]);
    const toasts = [...layer.toastHost.children];
    expect(toasts.map((t) => [t.className, t.textContent])).toEqual([
      ['toast toast-success', 'done'],
      ['toast toast-info', 'hello'],
    ]);
    expect(toasts[0].querySelector('svg')?.getAttribute('width')).toBe('14');
  });
});

describe('confirmation dialog', () => {
  it('uses the danger style, the catalogue\'s cancel text, and settles once per button', () => {
    layer.renderConfirm(confirmRequest(true));
    const [cancel, ok] = buttons(layer.confirmHost);
    expect(cancel.textContent).toBe(translate('common.cancel'));
    expect(ok.className).toBe('btn btn-danger');
    expect(layer.confirmHost.querySelector('.dialog')?.getAttribute('role')).toBe('alertdialog');
    ok.click();
    expect(layer.confirmHost.childElementCount).toBe(0);
    expect(callbacks.onConfirmResult.mock.calls).toEqual([[true]]);

    layer.renderConfirm(confirmRequest(false));
    expect(buttons(layer.confirmHost)[1].className).toBe('btn btn-primary');
  });

  it('cancels on a press on the backdrop itself or on Escape, not on a press inside the box', () => {
    layer.renderConfirm(confirmRequest(false));
    press(layer.confirmHost.querySelector('.dialog-body') as Element);
    expect(callbacks.onConfirmResult).not.toHaveBeenCalled();
    press(layer.confirmHost.querySelector('.dialog-backdrop') as Element);
    expect(callbacks.onConfirmResult.mock.calls).toEqual([[false]]);

    layer.renderConfirm(confirmRequest(false));
    key(layer.confirmHost.querySelector('button') as Element, 'Escape');
    expect(callbacks.onConfirmResult.mock.calls).toEqual([[false], [false]]);
  });

  it('leaves a shown request alone on a re-render and removes it for null', () => {
    const request = confirmRequest(false);
    layer.renderConfirm(request);
    const box = layer.confirmHost.firstElementChild;
    layer.renderConfirm(request);
    expect(layer.confirmHost.firstElementChild).toBe(box);
    layer.renderConfirm(null);
    expect(layer.confirmHost.childElementCount).toBe(0);
  });
});

describe('prompt dialog', () => {
  it('answers the typed values, Enter accepting, and keeps typed text across renders', () => {
    const request = promptRequest({ secondLabel: 'Directory', secondValue: '/home/me', placeholder: 'e.g.' });
    layer.renderPrompt(request);
    const [first, second] = [...layer.promptHost.querySelectorAll('input')];
    expect([first.value, first.placeholder, second.value, second.hasAttribute('placeholder')]).toEqual(['proj', 'e.g.', '/home/me', false]);
    expect(layer.promptHost.querySelector('[title]')).toBeNull(); // no directory button
    first.value = 'typed ';
    layer.renderPrompt(request);
    expect(layer.promptHost.querySelector('input')).toBe(first);
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    second.dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(true);
    expect(callbacks.onPromptResult.mock.calls).toEqual([[{ value: 'typed ', second: '/home/me' }]]);
    expect(layer.promptHost.childElementCount).toBe(0);
  });

  it('answers without `second` when there is no second field, and null when cancelled', () => {
    layer.renderPrompt(promptRequest());
    buttons(layer.promptHost)[1].click(); // save
    layer.renderPrompt(promptRequest());
    buttons(layer.promptHost)[0].click(); // cancel
    expect(callbacks.onPromptResult.mock.calls).toEqual([[{ value: 'proj' }], [null]]);
  });

  it('offers the directory button, which fills the second field with the chosen path', () => {
    layer.renderPrompt(promptRequest({ secondLabel: 'Directory', secondValue: '/start', pickDirectory: true }));
    const pick = layer.promptHost.querySelector(`[title="${translate('dialog.pickDir')}"]`) as HTMLButtonElement;
    pick.click();
    const [set, current] = callbacks.onPickDirectory.mock.calls[0] as [(p: string) => void, string];
    expect(current).toBe('/start');
    set('/chosen');
    expect(layer.promptHost.querySelectorAll('input')[1].value).toBe('/chosen');
  });
});

describe('context menu', () => {
  // The window's listeners attached now.
  let listeners: ReturnType<typeof watchListeners>;
  beforeEach(() => {
    listeners = watchListeners({ window });
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 200, height: 150 } as DOMRect);
  });

  it.each([
    ['at the point when it fits', 100, 120, [100, 120]],
    ['shifted up and left at the bottom right corner', 1024, 768, [1024 - 200 - 8, 768 - 150 - 8]],
    ['at 8, 8 for a negative point', -40, -5, [8, 8]],
  ])('opens %s', (_name, x, y, [left, top]) => {
    layer.showMenu(x, y, [{ label: 'Copy' }]);
    const menu = layer.menuHost.querySelector('.menu') as HTMLElement;
    expect([menu.style.left, menu.style.top]).toEqual([`${left}px`, `${top}px`]);
  });

  it('builds items, separators and disabled entries; a click closes first, then runs', () => {
    const run = vi.fn(() => expect(layer.menuOpen).toBe(false));
    const never = vi.fn();
    layer.showMenu(10, 10, [
      { label: 'Split', hint: 'Ctrl+Shift+D', run },
      { label: '-', run: never },
      { label: 'Delete', danger: true, disabled: true, run: never },
    ]);
    const menu = layer.menuHost.querySelector('.menu') as HTMLElement;
    expect([...menu.children].map((c) => [c.className, c.textContent])).toEqual([
      ['menu-item', 'SplitCtrl+Shift+D'],
      ['menu-sep', ''],
      ['menu-item is-danger', 'Delete'],
    ]);
    (menu.children[2] as HTMLButtonElement).click();
    expect(layer.menuOpen).toBe(true);
    (menu.children[0] as HTMLButtonElement).click();
    expect(run).toHaveBeenCalledOnce();
    expect(never).not.toHaveBeenCalled();
  });

  it('ends on dispose the open menu with its listeners, and the frame that would focus a dialog', () => {
    vi.useFakeTimers();
    const frames = framesByHand();
    layer.renderConfirm(confirmRequest(false));
    layer.showMenu(10, 10, [{ label: 'A' }]);
    vi.advanceTimersByTime(0);
    expect(frames.pending).toBe(1);
    layer.dispose();
    expect(layer.menuOpen).toBe(false);
    expect(listeners.live).toEqual([]);
    expect(frames.pending).toBe(0);
    vi.unstubAllGlobals();
  });

  it('closes on a press outside or Escape, once its listeners are attached, and leaves one set of them', () => {
    vi.useFakeTimers();
    layer.showMenu(10, 10, [{ label: 'A', disabled: true }]);
    layer.showMenu(20, 20, [{ label: 'B', disabled: true }]); // replaces the first before it attached anything
    expect(listeners.live).toEqual([]);
    vi.advanceTimersByTime(0);
    expect(listeners.live).toEqual(['window:keydown', 'window:mousedown']);
    press(layer.menuHost.querySelector('.menu-item') as Element);
    expect(layer.menuOpen).toBe(true);
    press(document.body);
    expect(layer.menuOpen).toBe(false);
    expect(listeners.live).toEqual([]);

    layer.showMenu(10, 10, [{ label: 'C' }]);
    vi.advanceTimersByTime(0);
    layer.showMenu(10, 10, [{ label: 'D' }]);
    vi.advanceTimersByTime(0);
    expect(listeners.live).toEqual(['window:keydown', 'window:mousedown']);
    key(document.body, 'Escape');
    expect(layer.menuOpen).toBe(false);
    expect(listeners.live).toEqual([]);
  });
});
