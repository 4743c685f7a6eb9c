// The page's one holder of state: the configuration as loaded and edited, the front-end-only
// state the views draw, change notification (once for every change, whatever it touches),
// debounced saving of the whole configuration, toasts and the limits on splitting. It talks to
// the host only to load at start and to save.
import { getBackend } from './backend';
import type { Backend, LoadResult, ShellEntry, SystemInfo } from './backend';
import { errorText } from './helpers';
import { Disposables, type Undo } from './lifecycle';
import {
  activeTab,
  activeWorkspace,
  defaultConfig,
  defaultSettings,
  mapTab,
  mapWorkspace,
  newTab,
  newWorkspace,
  normalizeConfig,
  workspaceNameFromRoot,
  type ConfigFile,
  type Settings,
  type Tab,
  type Workspace,
} from './model/config';
import { firstPaneId, paneIds, pathTo } from './model/layout';

/** What the page knows about a pane's shell beyond the configuration. */
export interface PaneRuntime {
  id: string;
  exited: boolean;
  ready: boolean;
  pid: number | null;
  shell: string;
  title: string | null;
  titleAuto: boolean;
  cwd: string | null;
}

export type ToastKind = 'error' | 'warn' | 'info' | 'success';

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

export interface ConfirmRequest {
  title: string;
  body: string;
  confirmText: string;
  danger: boolean;
  resolve: (answer: boolean) => void;
}

export interface PromptAnswer {
  value: string;
  /** Absent when the prompt had no second field. */
  second?: string;
}

export interface PromptRequest {
  title: string;
  label: string;
  value: string;
  placeholder?: string;
  secondLabel?: string;
  secondValue?: string;
  secondPlaceholder?: string;
  pickDirectory?: boolean;
  resolve: (answer: PromptAnswer | null) => void;
}

export interface EditingItem {
  kind: string;
  id: string;
}

export type SplitCheck = { ok: true } | { ok: false; reason: string };

export interface StoreState {
  config: ConfigFile;
  configPath: string;
  systemInfo: SystemInfo | null;
  shells: ShellEntry[];
  loaded: boolean;
  focusedPaneId: string | null;
  paneRuntime: ReadonlyMap<string, PaneRuntime>;
  settingsOpen: boolean;
  sidebarOpen: boolean;
  splashVisible: boolean;
  confirm: ConfirmRequest | null;
  prompt: PromptRequest | null;
  editing: EditingItem | null;
}

const SAVE_DELAY_MS = 250;
const ERROR_TOAST_MS = 6500;
const TOAST_MS = 3200;
const MAX_PANES_PER_TAB = 8;
const MAX_SPLIT_DEPTH = 4;

// Fixed texts, the same in every interface language.
const NO_ACTIVE_TAB = '没有活动标签';
const TOO_MANY_PANES = `单个标签最多 ${MAX_PANES_PER_TAB} 个面板`;
const TOO_DEEP = `分屏最多 ${MAX_SPLIT_DEPTH} 层嵌套`;
const SAVE_FAILED_PREFIX = '保存配置失败：';

function newRuntime(id: string): PaneRuntime {
  return { id, exited: false, ready: false, pid: null, shell: '', title: null, titleAuto: true, cwd: null };
}

/** The pane a tab shows focused: its stored pointer, else its first pane. */
function focusOf(tab: Tab | null): string | null {
  if (!tab) return null;
  return tab.activePaneId || firstPaneId(tab.layout);
}

export class Store {
  readonly state: StoreState = {
    config: defaultConfig(),
    configPath: '',
    systemInfo: null,
    shells: [],
    loaded: false,
    focusedPaneId: null,
    paneRuntime: new Map(),
    settingsOpen: false,
    sidebarOpen: true,
    splashVisible: true,
    confirm: null,
    prompt: null,
    editing: null,
  };

  private readonly listeners = new Set<() => void>();
  /** The save timer and the toasts' timers. */
  private readonly owned = new Disposables();
  private cancelSave: Undo | null = null;
  private savePending = false;
  /** Changes in progress; the outermost one notifies when it is complete. */
  private changing = 0;
  private toasts: Toast[] = [];
  private toastCounter = 0;
  private adapter: Backend | null = null;

  constructor(private readonly obtainBackend: () => Promise<Backend> = getBackend) {}

  /** The back-end adapter, once `bootstrap` has obtained it. */
  get backend(): Backend | null {
    return this.adapter;
  }

  subscribe(listener: () => void): () => void {
    const entry = () => listener();
    this.listeners.add(entry);
    return () => this.listeners.delete(entry);
  }

  /** Calls every listener, unless a change is in progress: that one notifies once it is complete. */
  notify(): void {
    if (this.changing > 0) return;
    for (const listener of [...this.listeners]) listener();
  }

  /** Makes one change of the state, however many parts it touches; the listeners hear of it once. */
  private change<T>(apply: () => T): T {
    this.changing += 1;
    try {
      return apply();
    } finally {
      this.changing -= 1;
      this.notify();
    }
  }

  /** Ends the save and toast timers; a change not saved yet waits for `flushSave`. */
  dispose(): void {
    this.owned.dispose();
    this.cancelSave = null;
  }

  async bootstrap(): Promise<LoadResult> {
    const backend = await this.obtainBackend();
    this.adapter = backend;
    const [load, systemInfo, shells] = await Promise.all([
      backend.loadConfig(),
      backend.systemInfo(),
      backend.listShells(),
    ]);
    let config = normalizeConfig(load.config);
    if (config.workspaces.length === 0) {
      // Not saved here: the first workspace reaches the file with the next save of anything else.
      const root = config.settings.defaultCwd || systemInfo.homeDir;
      const ws = newWorkspace(workspaceNameFromRoot(root), root);
      config = { ...config, workspaces: [ws], activeWorkspaceId: ws.id };
    }
    this.change(() => {
      const state = this.state;
      state.systemInfo = systemInfo;
      state.shells = shells;
      state.configPath = load.path;
      state.config = config;
      state.focusedPaneId = focusOf(this.tab);
      state.loaded = true;
    });
    return load;
  }

  get ws(): Workspace | null {
    return activeWorkspace(this.state.config);
  }

  get tab(): Tab | null {
    return activeTab(this.ws);
  }

  get settings(): Settings {
    return this.state.config.settings;
  }

  get paneIdsInActiveTab(): string[] {
    const tab = this.tab;
    return tab ? paneIds(tab.layout) : [];
  }

  /** Replaces the configuration by `fn` of it and saves it shortly. */
  mutateConfig(fn: (config: ConfigFile) => ConfigFile): void {
    this.change(() => {
      this.state.config = fn(this.state.config);
      this.scheduleSave();
    });
  }

  /**
   * Replaces the configuration by `fn` of it without saving: for pointers such as the focused
   * pane, which reach the file with the next save of anything else.
   */
  mutateConfigUnsaved(fn: (config: ConfigFile) => ConfigFile): void {
    this.change(() => {
      this.state.config = fn(this.state.config);
    });
  }

  mutateWorkspace(wsId: string, fn: (ws: Workspace) => Workspace): void {
    this.mutateConfig((c) => mapWorkspace(c, wsId, fn));
  }

  mutateTab(wsId: string, tabId: string, fn: (tab: Tab, ws: Workspace) => Tab): void {
    this.mutateConfig((c) => mapTab(c, wsId, tabId, fn));
  }

  /** Applies to the tab active at the moment of the change; nothing without one. */
  mutateActiveTab(fn: (tab: Tab, ws: Workspace) => Tab): void {
    const ws = this.ws;
    const tab = activeTab(ws);
    if (ws && tab) this.mutateTab(ws.id, tab.id, fn);
  }

  setFocus(paneId: string | null): void {
    if (this.state.focusedPaneId === paneId) return;
    this.change(() => {
      this.state.focusedPaneId = paneId;
      const ws = this.ws;
      const tab = activeTab(ws);
      if (paneId && ws && tab) {
        this.mutateConfigUnsaved((c) => mapTab(c, ws.id, tab.id, (t) => ({ ...t, activePaneId: paneId })));
      }
    });
  }

  /** Points the active workspace's `activeTabId` at the tab actually shown. */
  syncActiveTabPointer(): void {
    const ws = this.ws;
    const tab = activeTab(ws);
    if (ws && tab && ws.activeTabId !== tab.id) {
      this.mutateConfigUnsaved((c) => mapWorkspace(c, ws.id, (w) => ({ ...w, activeTabId: tab.id })));
    }
  }

  updateSettings(partial: Partial<Settings>): void {
    this.mutateConfig((c) => ({ ...c, settings: { ...c.settings, ...partial } }));
  }

  resetSettings(): void {
    this.mutateConfig((c) => ({ ...c, settings: defaultSettings() }));
  }

  addWorkspace(name: string, root: string): Workspace {
    const ws = newWorkspace(name, root);
    this.change(() => {
      this.mutateConfig((c) => ({ ...c, workspaces: [...c.workspaces, ws], activeWorkspaceId: ws.id }));
      this.state.focusedPaneId = firstPaneId(ws.tabs[0].layout);
      this.syncActiveTabPointer();
    });
    return ws;
  }

  selectWorkspace(id: string): void {
    if (this.ws?.id === id) return;
    this.change(() => {
      this.mutateConfig((c) => ({ ...c, activeWorkspaceId: id }));
      this.state.focusedPaneId = focusOf(this.tab);
    });
  }

  renameWorkspace(id: string, name: string, root?: string | null): void {
    const newName = name.trim();
    const newRoot = root?.trim() ?? '';
    this.mutateWorkspace(id, (ws) => ({
      ...ws,
      name: newName !== '' ? newName : ws.name,
      root: newRoot !== '' ? newRoot : ws.root,
    }));
  }

  removeWorkspace(id: string): void {
    const wasActive = this.ws?.id === id;
    this.change(() => {
      this.mutateConfig((c) => {
        const workspaces = c.workspaces.filter((w) => w.id !== id);
        const activeWorkspaceId = wasActive ? (workspaces[0]?.id ?? null) : c.activeWorkspaceId;
        return { ...c, workspaces, activeWorkspaceId };
      });
      if (wasActive) this.state.focusedPaneId = focusOf(this.tab);
    });
  }

  /** Opens a tab where the focused shell was last seen; returns its pane's id. */
  addTab(): string | null {
    const ws = this.ws;
    if (!ws) return null;
    const focused = this.state.focusedPaneId;
    const runtimeCwd = focused ? this.state.paneRuntime.get(focused)?.cwd : null;
    const tab = newTab(runtimeCwd || this.tab?.cwd || ws.root);
    this.change(() => {
      this.mutateWorkspace(ws.id, (w) => ({ ...w, tabs: [...w.tabs, tab], activeTabId: tab.id }));
      this.state.focusedPaneId = tab.activePaneId;
    });
    return tab.activePaneId;
  }

  selectTab(id: string): void {
    const ws = this.ws;
    if (!ws || ws.activeTabId === id) return;
    this.change(() => {
      this.mutateWorkspace(ws.id, (w) => ({ ...w, activeTabId: id }));
      this.state.focusedPaneId = focusOf(this.tab);
    });
  }

  renameTab(id: string, title: string): void {
    const holder = this.state.config.workspaces.find((w) => w.tabs.some((t) => t.id === id));
    if (!holder) return;
    const trimmed = title.trim();
    this.mutateTab(holder.id, id, (tab) => ({ ...tab, title: trimmed !== '' ? trimmed : null }));
  }

  /**
   * Closes a tab of the active workspace and returns its pane ids, whose sessions the caller
   * ends. The last tab is replaced by a fresh one in the same directory.
   */
  closeTab(id: string): string[] {
    const ws = this.ws;
    const closing = ws?.tabs.find((t) => t.id === id);
    if (!ws || !closing) return [];
    const ids = paneIds(closing.layout);
    if (ws.tabs.length === 1) {
      const fresh = newTab(closing.cwd || ws.root);
      this.change(() => {
        this.mutateWorkspace(ws.id, (w) => ({ ...w, tabs: [fresh], activeTabId: fresh.id }));
        this.state.focusedPaneId = fresh.activePaneId;
      });
      return ids;
    }
    const index = ws.tabs.indexOf(closing);
    const wasActive = activeTab(ws) === closing;
    this.change(() => {
      this.mutateWorkspace(ws.id, (w) => {
        const tabs = w.tabs.filter((t) => t !== closing);
        const activeTabId = wasActive ? tabs[Math.max(0, index - 1)].id : w.activeTabId;
        return { ...w, tabs, activeTabId };
      });
      this.state.focusedPaneId = focusOf(this.tab);
    });
    return ids;
  }

  setPaneRuntime(paneId: string, fields: Partial<Omit<PaneRuntime, 'id'>>): void {
    this.change(() => {
      const map = new Map(this.state.paneRuntime);
      map.set(paneId, { ...(map.get(paneId) ?? newRuntime(paneId)), ...fields });
      this.state.paneRuntime = map;
    });
  }

  forgetPaneRuntime(paneId: string): void {
    this.change(() => {
      const map = new Map(this.state.paneRuntime);
      map.delete(paneId);
      this.state.paneRuntime = map;
    });
  }

  /** Whether the focused pane of the active tab may be split further, and why not. */
  canSplit(): SplitCheck {
    const tab = this.tab;
    if (!tab) return { ok: false, reason: NO_ACTIVE_TAB };
    if (paneIds(tab.layout).length >= MAX_PANES_PER_TAB) return { ok: false, reason: TOO_MANY_PANES };
    const focused = this.state.focusedPaneId;
    const depth = focused ? (pathTo(tab.layout, focused)?.length ?? 0) : 0;
    if (depth >= MAX_SPLIT_DEPTH) return { ok: false, reason: TOO_DEEP };
    return { ok: true };
  }

  /** Shows a toast for a while; the same kind and text as the newest toast shown is not repeated. */
  toast(kind: ToastKind, text: string): void {
    const newest = this.toasts[this.toasts.length - 1];
    if (newest && newest.kind === kind && newest.text === text) return;
    this.toastCounter += 1;
    const toast: Toast = { id: this.toastCounter, kind, text };
    this.change(() => {
      this.toasts = [...this.toasts, toast];
    });
    this.owned.timeout(
      () =>
        this.change(() => {
          this.toasts = this.toasts.filter((t) => t !== toast);
        }),
      kind === 'error' ? ERROR_TOAST_MS : TOAST_MS,
    );
  }

  /** The toasts shown now, oldest first. */
  listToasts(): readonly Toast[] {
    return this.toasts;
  }

  /** Shows a confirmation; one replaced by a later request is never answered. */
  openConfirm(request: ConfirmRequest): void {
    this.change(() => {
      this.state.confirm = request;
    });
  }

  resolveConfirm(answer: boolean): void {
    const request = this.state.confirm;
    if (!request) return;
    this.change(() => {
      this.state.confirm = null;
    });
    request.resolve(answer);
  }

  openPrompt(request: PromptRequest): void {
    this.change(() => {
      this.state.prompt = request;
    });
  }

  resolvePrompt(answer: PromptAnswer | null): void {
    const request = this.state.prompt;
    if (!request) return;
    this.change(() => {
      this.state.prompt = null;
    });
    request.resolve(answer);
  }

  toggleSettings(open?: boolean): void {
    this.change(() => {
      this.state.settingsOpen = open ?? !this.state.settingsOpen;
    });
  }

  toggleSidebar(): void {
    this.change(() => {
      this.state.sidebarOpen = !this.state.sidebarOpen;
    });
  }

  setEditing(kind: string | null, id?: string): void {
    this.change(() => {
      this.state.editing = kind === null ? null : { kind, id: id ?? '' };
    });
  }

  hideSplash(): void {
    if (!this.state.splashVisible) return;
    this.change(() => {
      this.state.splashVisible = false;
    });
  }

  /** Saves the whole configuration once changes have paused for a moment. */
  scheduleSave(): void {
    this.savePending = true;
    this.cancelSaveTimer();
    this.cancelSave = this.owned.timeout(() => void this.flushSave(), SAVE_DELAY_MS);
  }

  /**
   * Sends the configuration of this moment when a save is pending. Saves are not serialised
   * here: the host handles commands in arrival order, so the latest configuration wins.
   */
  flushSave(): Promise<void> {
    const backend = this.adapter;
    // Before the stored configuration is in, the only one held is the default: sending it would
    // overwrite the user's file.
    if (!this.savePending || !backend || !this.state.loaded) return Promise.resolve();
    this.savePending = false;
    this.cancelSaveTimer();
    return backend.saveConfig(this.state.config).then(
      () => undefined,
      (error: unknown) => this.toast('error', SAVE_FAILED_PREFIX + errorText(error)),
    );
  }

  saveNow(): Promise<void> {
    this.savePending = true;
    return this.flushSave();
  }

  private cancelSaveTimer(): void {
    this.cancelSave?.();
    this.cancelSave = null;
  }
}
