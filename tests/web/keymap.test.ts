// @vitest-environment happy-dom
import './support/xterm-mocks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { Controller } from '../../web/src/controller';
import { setLocale, translate } from '../../web/src/i18n';
import {
  comboFromEvent,
  comboLabel,
  installKeys,
  isEditableTarget,
  keyBindings,
  resolveAction,
  runAction,
  shortcutList,
  type ActionName,
  type KeyContext,
  type KeymapApp,
} from '../../web/src/keymap';
import { defaultConfig, newWorkspace, type LayoutNode, type Workspace } from '../../web/src/model/config';
import { Store } from '../../web/src/store';
import { fakeBackend, type FakeBackend } from './support/fake-backend';
import { FakeTerminal, sizedMount } from './support/fake-xterm';
import { framesOnFakeTimers, settle } from './support/frames';

const noContext: KeyContext = { hasSelection: false, dialogOpen: false, settingsOpen: false, editingText: false };

/** A key press as `comboFromEvent` reads it: "ctrl+shift+D" or "Ctrl+Shift+D" gives Ctrl, Shift and the key "D". */
function press(text: string) {
  const at = text.endsWith('++') ? text.length - 1 : text.lastIndexOf('+') + 1;
  const mods = new Set(text.slice(0, at).toLowerCase().split('+'));
  return { key: text.slice(at), ctrlKey: mods.has('ctrl'), shiftKey: mods.has('shift'), altKey: mods.has('alt'), metaKey: mods.has('meta') };
}

describe('combinations and lookup', () => {
  it.each([
    ['ctrl+shift+D', 'ctrl+shift+d'],
    ['ctrl+=', 'ctrl+plus'],
    ['ctrl++', 'ctrl+plus'],
    ['ctrl+shift++', 'ctrl+shift+plus'],
    ['ctrl+-', 'ctrl+minus'],
    ['ctrl+shift+_', 'ctrl+shift+minus'],
    ['ctrl+shift+ArrowLeft', 'ctrl+shift+left'],
    ['shift+ctrl+ ', 'ctrl+shift+space'],
    ['meta+alt+shift+ctrl+x', 'ctrl+shift+alt+meta+x'],
    ['Esc', 'escape'],
    ['Escape', 'escape'],
    ['ctrl+,', 'ctrl+,'],
  ])('%s gives %s', (keys, combo) => {
    expect(comboFromEvent(press(keys))).toBe(combo);
  });

  it.each<[string, Partial<KeyContext>, string | null]>([
    ['ctrl+shift+D', {}, 'split-horizontal'],
    ['ctrl+shift+Tab', {}, 'prev-tab'],
    ['ctrl+Tab', {}, 'next-tab'],
    ['ctrl++', {}, 'font-bigger'], // the keypad's plus
    ['ctrl+shift+=', {}, null],
    ['alt+2', {}, 'goto-tab-2'],
    ['alt+9', {}, 'goto-tab-9'],
    ['alt+0', {}, null],
    ['ctrl+alt+2', {}, null],
    ['ctrl+c', {}, null],
    ['ctrl+c', { hasSelection: true }, 'copy-or-interrupt'],
    ['ctrl+,', {}, 'open-settings'],
    ['ctrl+,', { dialogOpen: true }, null],
    ['Escape', {}, 'dismiss'],
    ['ctrl+shift+P', {}, 'restart-pane'],
    ['ctrl+0', {}, 'font-reset'],
  ])('%s with %o runs %s', (keys, context, action) => {
    expect(resolveAction(press(keys), { ...noContext, ...context })).toBe(action);
  });

  it('takes the key the web view leaves unnamed under Shift+Tab for Tab', () => {
    const backTab = { key: 'Unidentified', code: 'Tab', ctrlKey: true, shiftKey: true, altKey: false, metaKey: false };
    expect(resolveAction(backTab, noContext)).toBe('prev-tab');
    expect(comboFromEvent({ ...backTab, code: 'KeyQ' })).toBe('ctrl+shift+unidentified');
  });

  it.each<[string, string, string, ActionName | null]>([
    ['ctrl+shift+Е', 'KeyT', 'ctrl+shift+t', 'new-tab'], // Russian
    ['ctrl+shift+Σ', 'KeyS', 'ctrl+shift+s', null], // Greek
    ['ctrl+и', 'KeyB', 'ctrl+b', 'toggle-sidebar'], // Russian
    ['ctrl+с', 'KeyC', 'ctrl+c', null],
    ['с', 'KeyC', 'с', null], // typed as it is without Ctrl or Alt
    ['ctrl+shift+Д', 'Unidentified', 'ctrl+shift+д', null],
  ])('reads %s on %s by its place as %s', (keys, code, combo, action) => {
    const event = { ...press(keys), code };
    expect(comboFromEvent(event)).toBe(combo);
    expect(resolveAction(event, noContext)).toBe(action);
  });

  it('counts text fields, selects, editable content and the terminal\'s text area as text entry', () => {
    const editable = document.createElement('div');
    editable.contentEditable = 'true';
    Object.defineProperty(editable, 'isContentEditable', { value: true });
    for (const tag of ['input', 'textarea', 'select']) expect(isEditableTarget(document.createElement(tag))).toBe(true);
    expect(isEditableTarget(editable)).toBe(true);
    expect(isEditableTarget(document.createElement('button'))).toBe(false);
    expect(isEditableTarget(document.body)).toBe(false);
    expect(isEditableTarget(null)).toBe(false);
  });

  it('shows every binding so that pressing what it shows runs its action', () => {
    for (const { combo, action } of keyBindings) {
      expect(resolveAction(press(comboLabel(combo)), { ...noContext, hasSelection: true }), combo).toBe(action);
    }
    expect(['ctrl+shift+d', 'ctrl+,', 'ctrl+shift+left', 'escape'].map(comboLabel)).toEqual(['Ctrl+Shift+D', 'Ctrl+,', 'Ctrl+Shift+Left', 'Escape']);
  });

  it('lists the shortcuts by the keys their bindings show', () => {
    expect(shortcutList().map((r) => r.keys)).toEqual([
      'Ctrl+Shift+D',
      'Ctrl+Shift+E',
      'Ctrl+Shift+W',
      'Ctrl+Shift+T',
      'Ctrl+Tab / Ctrl+Shift+Tab',
      'Alt+1…9',
      'Ctrl+Shift+Arrows',
      'Ctrl+Shift+C / V',
      'Ctrl+Shift+A',
      'Ctrl+Shift+F',
      'Ctrl+B',
      'Ctrl+,',
      'Ctrl+Shift+P',
    ]);
  });

  it('lists 13 shortcuts in the current language, the last one restarting the shell', () => {
    setLocale('en');
    const rows = shortcutList();
    expect(rows).toHaveLength(13);
    expect(rows[12]).toEqual({ keys: 'Ctrl+Shift+P', text: translate('sc.restartShell') });
    setLocale('zh-Hans');
    expect(shortcutList()[0].text).toBe(translate('sc.splitRight'));
    expect(shortcutList()[0].text).not.toBe(rows[0].text);
    setLocale('en');
  });
});

const pane = (id: string): LayoutNode => ({ type: 'pane', id, cwd: null });
const hsplit = (a: LayoutNode, b: LayoutNode): LayoutNode => ({ type: 'split', direction: 'horizontal', ratio: 0.5, children: [a, b] });

/** A workspace with one tab per layout, the first tab active. */
function workspaceWith(...layouts: LayoutNode[]): Workspace {
  const ws = newWorkspace('proj', '/home/me/proj');
  const tabs = layouts.map((layout, i) => ({ ...ws.tabs[0], id: `tab-${i + 1}`, layout, activePaneId: null }));
  return { ...ws, tabs, activeTabId: tabs[0].id };
}

let backend: FakeBackend;
let app: KeymapApp & {
  dialogs: {
    menuOpen: boolean;
    closeMenu: ReturnType<typeof vi.fn>;
    box: HTMLElement;
    inDialog(t: EventTarget | null): boolean;
    focusDialog: ReturnType<typeof vi.fn>;
  };
  settingsView: { root: HTMLElement; focus: ReturnType<typeof vi.fn> };
};
let removeKeys: () => void;

async function start(ws: Workspace = workspaceWith(pane('p1'))) {
  backend = fakeBackend({ ...defaultConfig(), workspaces: [ws], activeWorkspaceId: ws.id });
  const ctrl = new Controller(new Store(async () => backend));
  const mounts = new Map<string, HTMLElement>();
  ctrl.attachMounts((id) => mounts.get(id) ?? null);
  await ctrl.init();
  const box = document.body.appendChild(document.createElement('div'));
  const dialogs = {
    menuOpen: false,
    closeMenu: vi.fn(() => (dialogs.menuOpen = false)),
    box,
    inDialog: (t: EventTarget | null) => t instanceof Node && box.contains(t),
    focusDialog: vi.fn(),
  };
  const root = document.body.appendChild(document.createElement('div'));
  const settingsView = { root, contains: (t: EventTarget | null) => t instanceof Node && root.contains(t), focus: vi.fn() };
  app = { ctrl, dialogs, settingsView };
  removeKeys = installKeys(app);
  for (const id of ctrl.store.paneIdsInActiveTab) mounts.set(id, sizedMount(800, 600));
  for (const id of ctrl.store.paneIdsInActiveTab) await ctrl.mountPane(id);
}

/** Presses keys on `target`; returns the event and whether the target itself saw it. */
function pressOn(target: HTMLElement, keys: string) {
  let reached = false;
  const seen = () => (reached = true);
  target.addEventListener('keydown', seen);
  const event = new KeyboardEvent('keydown', { ...press(keys), bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  target.removeEventListener('keydown', seen);
  return { prevented: event.defaultPrevented, reached };
}

const activeTabId = () => app.ctrl.store.ws?.activeTabId;
const toastTexts = () => app.ctrl.store.listToasts().map((t) => [t.kind, t.text]);

beforeEach(() => {
  FakeTerminal.all = [];
  setLocale('en');
  framesOnFakeTimers();
});
afterEach(() => {
  removeKeys?.();
  app?.ctrl.dispose();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('dispatch', () => {
  it('serves only Escape while a dialog is open: shortcuts do nothing, keys outside it go nowhere, Escape cancels', async () => {
    await start();
    const answer = app.ctrl.confirm({ title: 't', body: 'b', confirmText: 'ok', danger: false });
    const tabs = app.ctrl.store.ws?.tabs.length;
    const button = app.dialogs.box.appendChild(document.createElement('button'));
    expect(pressOn(button, 'ctrl+shift+T')).toEqual({ prevented: false, reached: true });
    expect(app.ctrl.store.ws?.tabs.length).toBe(tabs);
    expect(app.dialogs.focusDialog).not.toHaveBeenCalled();
    // A key pressed while the terminal still has the focus (the dialog opened a moment ago) goes
    // nowhere and sends the focus into the dialog.
    const terminal = document.body.appendChild(document.createElement('textarea'));
    for (const keys of ['y', 'Enter', 'ctrl+shift+T']) expect(pressOn(terminal, keys)).toEqual({ prevented: true, reached: false });
    expect(app.ctrl.store.ws?.tabs.length).toBe(tabs);
    expect(app.dialogs.focusDialog).toHaveBeenCalledTimes(3);
    expect(pressOn(document.body, 'Escape').prevented).toBe(true);
    await expect(answer).resolves.toBe(false);

    const prompt = app.ctrl.prompt({ title: 't', label: 'l', value: 'v' });
    pressOn(document.body, 'Escape');
    await expect(prompt).resolves.toBeNull();
  });

  it('serves only Escape while the settings view is open, which closes it and refocuses the terminal', async () => {
    await start();
    app.ctrl.store.toggleSettings(true);
    const field = app.settingsView.root.appendChild(document.createElement('input'));
    expect(pressOn(field, 'ctrl+b')).toEqual({ prevented: false, reached: true });
    expect(app.ctrl.store.state.sidebarOpen).toBe(true);
    expect(app.settingsView.focus).not.toHaveBeenCalled();
    // A key pressed outside the view (the terminal still had the focus) goes nowhere and sends
    // the focus into the view.
    const terminal = document.body.appendChild(document.createElement('textarea'));
    for (const keys of ['e', 'Enter', 'ctrl+b']) expect(pressOn(terminal, keys)).toEqual({ prevented: true, reached: false });
    expect(app.ctrl.store.state.sidebarOpen).toBe(true);
    expect(app.settingsView.focus).toHaveBeenCalledTimes(3);
    const focusedBefore = FakeTerminal.all[0].focused;
    expect(pressOn(document.body, 'Escape')).toEqual({ prevented: true, reached: false });
    expect(app.ctrl.store.state.settingsOpen).toBe(false);
    expect(FakeTerminal.all[0].focused).toBe(focusedBefore + 1);
  });

  it('leaves plain keys in text fields and terminals alone but acts on Ctrl combinations there', async () => {
    await start(workspaceWith(hsplit(pane('p1'), pane('p2')), pane('p3')));
    const field = document.body.appendChild(document.createElement('input'));
    expect(pressOn(field, 'alt+2')).toEqual({ prevented: false, reached: true });
    expect(activeTabId()).toBe('tab-1');
    expect(pressOn(document.body, 'alt+2')).toEqual({ prevented: true, reached: false });
    expect(activeTabId()).toBe('tab-2');
    expect(pressOn(field, 'ctrl+shift+Tab')).toEqual({ prevented: true, reached: false });
    expect(activeTabId()).toBe('tab-1');
    expect(pressOn(field, 'ctrl+shift+W')).toEqual({ prevented: true, reached: false });
    await settle();
    expect(app.ctrl.store.paneIdsInActiveTab).toEqual(['p2']);
  });

  it('copies on Ctrl+C with a selection and still passes the key on; without one only passes it on', async () => {
    await start();
    const textArea = document.body.appendChild(document.createElement('textarea'));
    expect(pressOn(textArea, 'ctrl+c')).toEqual({ prevented: false, reached: true });
    expect(toastTexts()).toEqual([]);

    FakeTerminal.all[0].selection = 'hello';
    vi.stubGlobal('navigator', { clipboard: { writeText: vi.fn(async () => {}) } });
    expect(pressOn(textArea, 'ctrl+c')).toEqual({ prevented: true, reached: true });
    // The copy first tries the web-view layer's clipboard module, whose loading fails here.
    await vi.waitFor(() => expect(toastTexts()).toEqual([['success', translate('toast.copied', { n: 5 })]]));
  });

  it('lets Escape close a context menu without suppressing its default action', async () => {
    await start();
    app.dialogs.menuOpen = true;
    expect(pressOn(document.body, 'Escape')).toEqual({ prevented: false, reached: false });
    expect(app.dialogs.closeMenu).toHaveBeenCalledTimes(1);
    expect(pressOn(document.body, 'Escape').reached).toBe(false);
    expect(app.dialogs.closeMenu).toHaveBeenCalledTimes(1);
  });

  it('leaves keys that match nothing to their target', async () => {
    await start();
    expect(pressOn(document.body, 'ctrl+shift+=')).toEqual({ prevented: false, reached: true });
    expect(pressOn(document.body, 'x')).toEqual({ prevented: false, reached: true });
  });
});

describe('actions', () => {
  it('wraps Ctrl+Tab and Ctrl+Shift+Tab around the tab list and jumps only to tabs that exist', async () => {
    await start(workspaceWith(pane('p1'), pane('p2'), pane('p3')));
    runAction(app, 'prev-tab');
    expect(activeTabId()).toBe('tab-3');
    runAction(app, 'next-tab');
    expect(activeTabId()).toBe('tab-1');
    runAction(app, 'goto-tab-3');
    expect(activeTabId()).toBe('tab-3');
    runAction(app, 'goto-tab-4');
    expect(activeTabId()).toBe('tab-3');
  });

  it('reselects the one tab on Ctrl+Tab', async () => {
    await start();
    runAction(app, 'next-tab');
    expect(activeTabId()).toBe('tab-1');
  });

  it('steps the font size within 8 to 40, saving at once and telling the size', async () => {
    await start();
    const saves = () => vi.mocked(backend.saveConfig).mock.calls.length;
    runAction(app, 'font-bigger');
    expect(app.ctrl.store.settings.fontSize).toBe(15);
    expect(saves()).toBe(1);
    expect(FakeTerminal.all[0].options.fontSize).toBe(15);
    expect(toastTexts()).toEqual([['info', translate('app.fontSizeToast', { n: 15 })]]);

    app.ctrl.store.updateSettings({ fontSize: 40 });
    await app.ctrl.store.flushSave();
    const before = saves();
    runAction(app, 'font-bigger');
    app.ctrl.store.updateSettings({ fontSize: 8 });
    runAction(app, 'font-smaller');
    expect(app.ctrl.store.settings.fontSize).toBe(8);
    expect(toastTexts()).toHaveLength(1);
    expect(saves()).toBe(before);
  });

  it('resets the font size to 14 and saves even when it already is 14, without a toast', async () => {
    await start();
    runAction(app, 'font-reset');
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
    app.ctrl.store.updateSettings({ fontSize: 22 });
    runAction(app, 'font-reset');
    expect(app.ctrl.store.settings.fontSize).toBe(14);
    expect(backend.saveConfig).toHaveBeenCalledTimes(2);
    expect(toastTexts()).toEqual([]);
  });

  it('splits, toggles the sidebar, opens the settings and restarts through the Controller', async () => {
    await start();
    runAction(app, 'split-horizontal');
    await settle();
    expect(app.ctrl.store.paneIdsInActiveTab).toHaveLength(2);
    runAction(app, 'toggle-sidebar');
    expect(app.ctrl.store.state.sidebarOpen).toBe(false);
    runAction(app, 'open-settings');
    expect(app.ctrl.store.state.settingsOpen).toBe(true);
    const spawns = backend.spawned.length;
    runAction(app, 'restart-pane');
    await settle();
    expect(backend.spawned).toHaveLength(spawns + 1);
  });
});
