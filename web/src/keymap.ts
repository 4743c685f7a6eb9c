// Keyboard shortcuts: the binding table, the combination text of a key press, the one window
// listener that serves the open dialog or settings view first and then the shortcuts, and the
// actions they run. Keys that match nothing go on to their target, normally the focused terminal.
import type { Controller } from './controller';
import { translate, type MessageKey } from './i18n';
import { latinLetter, type KeyPress } from './key-input';
import { listen, type Undo } from './lifecycle';
import { defaultSettings, SETTING_LIMITS } from './model/config';
import type { FocusDirection } from './model/layout';

/** What the keyboard needs of the application: its Controller, its floating layer's menu and its settings view. */
export interface KeymapApp {
  readonly ctrl: Controller;
  readonly dialogs: {
    readonly menuOpen: boolean;
    closeMenu(): void;
    inDialog(target: EventTarget | null): boolean;
    focusDialog(): void;
  };
  readonly settingsView: { contains(target: EventTarget | null): boolean; focus(): void };
}

export interface KeyContext {
  /** A pane is focused and its terminal has selected text. */
  hasSelection: boolean;
  dialogOpen: boolean;
  settingsOpen: boolean;
  /** The key was typed into a text field or a terminal. */
  editingText: boolean;
}

export type ActionName =
  | 'split-horizontal'
  | 'split-vertical'
  | 'close-pane'
  | 'new-tab'
  | 'next-tab'
  | 'prev-tab'
  | 'copy'
  | 'paste'
  | 'select-all'
  | 'clear'
  | 'focus-left'
  | 'focus-right'
  | 'focus-up'
  | 'focus-down'
  | 'toggle-sidebar'
  | 'open-settings'
  | 'restart-pane'
  | 'font-bigger'
  | 'font-smaller'
  | 'font-reset'
  | 'dismiss'
  | 'copy-or-interrupt'
  | `goto-tab-${number}`;

export interface Binding {
  readonly combo: string;
  readonly action: ActionName;
  readonly when?: (context: KeyContext) => boolean;
}

/** The first binding whose combination and condition match wins. */
export const keyBindings: readonly Binding[] = [
  { combo: 'ctrl+shift+d', action: 'split-horizontal' },
  { combo: 'ctrl+shift+e', action: 'split-vertical' },
  { combo: 'ctrl+shift+w', action: 'close-pane' },
  { combo: 'ctrl+shift+t', action: 'new-tab' },
  { combo: 'ctrl+tab', action: 'next-tab' },
  { combo: 'ctrl+shift+tab', action: 'prev-tab' },
  { combo: 'ctrl+shift+c', action: 'copy' },
  { combo: 'ctrl+shift+v', action: 'paste' },
  { combo: 'ctrl+shift+a', action: 'select-all' },
  { combo: 'ctrl+shift+f', action: 'clear' },
  { combo: 'ctrl+shift+left', action: 'focus-left' },
  { combo: 'ctrl+shift+right', action: 'focus-right' },
  { combo: 'ctrl+shift+up', action: 'focus-up' },
  { combo: 'ctrl+shift+down', action: 'focus-down' },
  { combo: 'ctrl+b', action: 'toggle-sidebar' },
  { combo: 'ctrl+,', action: 'open-settings', when: (c) => !c.dialogOpen },
  { combo: 'ctrl+shift+p', action: 'restart-pane' },
  { combo: 'ctrl+plus', action: 'font-bigger' },
  { combo: 'ctrl+minus', action: 'font-smaller' },
  { combo: 'ctrl+0', action: 'font-reset' },
  { combo: 'escape', action: 'dismiss' },
  // Without a selection plain Ctrl+C must reach the shell as its interrupt character.
  { combo: 'ctrl+c', action: 'copy-or-interrupt', when: (c) => c.hasSelection },
];

const KEY_NAMES: Readonly<Record<string, string>> = {
  ' ': 'space',
  arrowleft: 'left',
  arrowright: 'right',
  arrowup: 'up',
  arrowdown: 'down',
  '=': 'plus',
  '+': 'plus',
  _: 'minus',
  '-': 'minus',
  esc: 'escape',
};

/**
 * The key's value in lower case. With Shift held the X server sends Tab as ISO_Left_Tab, which
 * WebKitGTK reports as "Unidentified": its physical key tells it. So does a letter of another
 * script with Ctrl or Alt, so that the shortcuts work on every layout.
 */
function keyValue(event: KeyPress): string {
  if (event.key === 'Unidentified' && event.code === 'Tab') return 'tab';
  return latinLetter(event) ?? (event.key ?? '').toLowerCase();
}

/** "ctrl+shift+d" and the like: the held modifiers in a fixed order, then the key's name. */
export function comboFromEvent(event: KeyPress): string {
  const parts: string[] = [];
  if (event.ctrlKey) parts.push('ctrl');
  if (event.shiftKey) parts.push('shift');
  if (event.altKey) parts.push('alt');
  if (event.metaKey) parts.push('meta');
  const key = keyValue(event);
  parts.push(KEY_NAMES[key] ?? key);
  return parts.join('+');
}

/** Whether keys typed at the target are text entry; a terminal takes keys through a text area. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target) return false;
  const node = target as Partial<HTMLElement>;
  const tag = typeof node.tagName === 'string' ? node.tagName.toUpperCase() : '';
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || node.isContentEditable === true;
}

/** The tab jumps: this modifier and a digit from 1 to 9, tested before the table. */
const TAB_JUMP_MODIFIER = 'alt';
const TAB_JUMP = new RegExp(`^${TAB_JUMP_MODIFIER}\\+([1-9])$`);

export function resolveAction(event: KeyPress, context: KeyContext): ActionName | null {
  const combo = comboFromEvent(event);
  const jump = TAB_JUMP.exec(combo);
  if (jump) return `goto-tab-${Number(jump[1])}`;
  const binding = keyBindings.find((b) => b.combo === combo && (!b.when || b.when(context)));
  return binding ? binding.action : null;
}

function keyContext(app: KeymapApp, target: EventTarget | null): KeyContext {
  const { store, pool } = app.ctrl;
  const focused = store.state.focusedPaneId;
  return {
    hasSelection: focused !== null && pool.getSelection(focused) !== '',
    dialogOpen: store.state.confirm !== null || store.state.prompt !== null,
    settingsOpen: store.state.settingsOpen,
    editingText: isEditableTarget(target),
  };
}

/** One key press, seen in the capture phase before the focused element sees it. */
function dispatchKey(app: KeymapApp, event: KeyboardEvent): void {
  const { store, pool } = app.ctrl;
  const context = keyContext(app, event.target);

  if (context.dialogOpen) {
    if (event.key === 'Escape') {
      event.preventDefault();
      if (store.state.confirm) store.resolveConfirm(false);
      else store.resolvePrompt(null);
    } else if (!app.dialogs.inDialog(event.target)) {
      // Dialogs are modal too: a key pressed before the dialog has taken the focus goes nowhere,
      // least of all into the terminal behind it.
      event.preventDefault();
      event.stopPropagation();
      app.dialogs.focusDialog();
    }
    return;
  }
  if (context.settingsOpen) {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      store.toggleSettings(false);
      const focused = store.state.focusedPaneId;
      if (focused) pool.focus(focused);
    } else if (!app.settingsView.contains(event.target)) {
      // The view is modal: a key pressed while the focus is still outside it (it opened a moment
      // ago) goes nowhere, least of all into the terminal behind it.
      event.preventDefault();
      event.stopPropagation();
      app.settingsView.focus();
    }
    return;
  }
  // Outside a text field every key may be a shortcut; inside one only Ctrl combinations are.
  if (context.editingText && !event.ctrlKey) return;

  const action = resolveAction(event, context);
  if (!action) return;
  if (action === 'copy-or-interrupt') {
    event.preventDefault();
    void app.ctrl.copySelection();
    return;
  }
  if (action !== 'dismiss') event.preventDefault();
  event.stopPropagation();
  runAction(app, action);
}

/** Installs the window's one key listener; returns the function that removes it. */
export function installKeys(app: KeymapApp): Undo {
  return listen(window, 'keydown', (event) => dispatchKey(app, event), true);
}

function selectTabAt(app: KeymapApp, pick: (activeIndex: number, count: number) => number): void {
  const ws = app.ctrl.store.ws;
  if (!ws || ws.tabs.length === 0) return;
  const active = ws.tabs.findIndex((t) => t.id === ws.activeTabId);
  const tab = ws.tabs[pick(active, ws.tabs.length)];
  if (tab) void app.ctrl.selectTab(tab.id);
}

/**
 * The direction in the layout tree of an arrow on the screen. Under a right-to-left language every
 * side-by-side split draws its first child on the right, so left and right swap, as they do for
 * the splitters' arrow keys.
 */
function layoutDirection(onScreen: FocusDirection): FocusDirection {
  if (getComputedStyle(document.documentElement).direction !== 'rtl') return onScreen;
  if (onScreen === 'left') return 'right';
  return onScreen === 'right' ? 'left' : onScreen;
}

function withFocusedPane(app: KeymapApp, run: (paneId: string) => void): void {
  const focused = app.ctrl.store.state.focusedPaneId;
  if (focused) run(focused);
}

/** Stores a font size, redraws and refits every terminal with it and saves at once. */
function storeFontSize(app: KeymapApp, fontSize: number): void {
  const { ctrl } = app;
  ctrl.store.updateSettings({ fontSize });
  ctrl.applyTheme();
  ctrl.pool.refitAll();
  void ctrl.store.flushSave();
}

/** Changes the font size by `step`, within its limits; at a limit nothing happens. */
export function bumpFont(app: KeymapApp, step: number): void {
  const current = app.ctrl.store.settings.fontSize;
  const { min, max } = SETTING_LIMITS.fontSize;
  const next = Math.min(max, Math.max(min, current + step));
  if (next === current) return;
  storeFontSize(app, next);
  app.ctrl.store.toast('info', translate('app.fontSizeToast', { n: next }));
}

export function runAction(app: KeymapApp, action: ActionName): void {
  const { ctrl } = app;
  const { store } = ctrl;
  switch (action) {
    case 'split-horizontal':
      void ctrl.split('horizontal');
      return;
    case 'split-vertical':
      void ctrl.split('vertical');
      return;
    case 'close-pane':
      void ctrl.closeFocusedPane();
      return;
    case 'new-tab':
      void ctrl.addTab();
      return;
    case 'next-tab':
      selectTabAt(app, (i, n) => (i + 1 + n) % n);
      return;
    case 'prev-tab':
      selectTabAt(app, (i, n) => (i - 1 + n) % n);
      return;
    case 'copy':
    case 'copy-or-interrupt':
      void ctrl.copySelection();
      return;
    case 'paste':
      void ctrl.pasteClipboard();
      return;
    case 'select-all':
      ctrl.selectAll();
      return;
    case 'clear':
      withFocusedPane(app, (id) => ctrl.pool.clear(id));
      return;
    case 'focus-left':
    case 'focus-right':
    case 'focus-up':
    case 'focus-down':
      ctrl.focusDirection(layoutDirection(action.slice('focus-'.length) as FocusDirection));
      return;
    case 'toggle-sidebar':
      store.toggleSidebar();
      return;
    case 'open-settings':
      store.toggleSettings(true);
      return;
    case 'restart-pane':
      withFocusedPane(app, (id) => void ctrl.restartPane(id));
      return;
    case 'font-bigger':
      bumpFont(app, 1);
      return;
    case 'font-smaller':
      bumpFont(app, -1);
      return;
    case 'font-reset':
      storeFontSize(app, defaultSettings().fontSize);
      return;
    case 'dismiss':
      if (app.dialogs.menuOpen) app.dialogs.closeMenu();
      return;
    default: {
      const n = Number(action.slice('goto-tab-'.length));
      selectTabAt(app, () => n - 1);
    }
  }
}

/** How a combination is shown to the user: "ctrl+shift+d" as "Ctrl+Shift+D", "ctrl+," as "Ctrl+,". */
export function comboLabel(combo: string): string {
  return combo
    .split('+')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('+');
}

/** The shown combination of the binding that runs `action`. */
export function actionKeys(action: ActionName): string {
  const binding = keyBindings.find((b) => b.action === action);
  if (!binding) throw new Error(`no key runs ${action}`);
  return comboLabel(binding.combo);
}

/** The shown combination without its last key, "Ctrl+Shift", and that key alone, "V". */
function splitKeys(action: ActionName): { modifiers: string; key: string } {
  const keys = actionKeys(action);
  const at = keys.lastIndexOf('+');
  return { modifiers: keys.slice(0, at), key: keys.slice(at + 1) };
}

export interface ShortcutRow {
  /** The keys as the user presses them, "Ctrl+Shift+D". */
  keys: string;
  /** What they do, in the current interface language. */
  text: string;
}

/** Each row's keys come from the bindings; a row for several actions joins their shown parts. */
const SHORTCUTS: readonly (readonly [string, MessageKey])[] = [
  [actionKeys('split-horizontal'), 'sc.splitRight'],
  [actionKeys('split-vertical'), 'sc.splitDown'],
  [actionKeys('close-pane'), 'sc.closePane'],
  [actionKeys('new-tab'), 'sc.newTab'],
  [`${actionKeys('next-tab')} / ${actionKeys('prev-tab')}`, 'sc.switchTab'],
  [`${comboLabel(TAB_JUMP_MODIFIER)}+1…9`, 'sc.jumpTab'],
  [`${splitKeys('focus-left').modifiers}+Arrows`, 'sc.focusPane'],
  [`${actionKeys('copy')} / ${splitKeys('paste').key}`, 'sc.copyPaste'],
  [actionKeys('select-all'), 'sc.selectAll'],
  [actionKeys('clear'), 'sc.clear'],
  [actionKeys('toggle-sidebar'), 'sc.toggleSidebar'],
  [actionKeys('open-settings'), 'sc.openSettings'],
  [actionKeys('restart-pane'), 'sc.restartShell'],
];

/** The shortcuts the settings view lists, built anew so the texts follow the current language. */
export function shortcutList(): ShortcutRow[] {
  return SHORTCUTS.map(([keys, key]) => ({ keys, text: translate(key) }));
}
