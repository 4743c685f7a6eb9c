// The page's side of the configuration file: its records, ids, factories, defaults, accessors,
// copy-on-write updates and the light repair applied to every configuration the page loads.
// Pure apart from the id counter; nothing here touches the DOM.
import { baseName } from '../helpers';
import { isLocaleSetting } from '../i18n';

export type SplitDirection = 'horizontal' | 'vertical';
export type CursorStyle = 'bar' | 'underline' | 'block';
export type ThemeSetting = 'system' | 'tarn-light' | 'tarn-dark';

export interface PaneNode {
  type: 'pane';
  id: string;
  cwd: string | null;
}

export interface SplitNode {
  type: 'split';
  direction: SplitDirection;
  ratio: number;
  children: [LayoutNode, LayoutNode];
}

export type LayoutNode = PaneNode | SplitNode;

export interface Tab {
  id: string;
  title: string | null;
  cwd: string | null;
  layout: LayoutNode;
  activePaneId: string | null;
}

export interface Workspace {
  id: string;
  name: string;
  root: string;
  tabs: Tab[];
  activeTabId: string | null;
}

export interface Settings {
  fontFamily: string;
  fontSize: number;
  lineHeight: number;
  letterSpacing: number;
  cursorStyle: CursorStyle;
  cursorBlink: boolean;
  theme: ThemeSetting;
  locale: string;
  defaultShell: string;
  shellArgs: string[];
  defaultCwd: string;
  scrollback: number;
  padding: number;
  altScreenWheel: boolean;
}

export interface WindowState {
  width: number;
  height: number;
  maximized: boolean;
}

export interface ConfigFile {
  schemaVersion: number;
  settings: Settings;
  activeWorkspaceId: string | null;
  window: WindowState;
  workspaces: Workspace[];
}

/** A numeric setting's bounds and the step of its field's spinner in the settings view. */
export interface SettingLimits {
  readonly min: number;
  readonly max: number;
  readonly step: number;
}

export type NumericSetting = 'fontSize' | 'lineHeight' | 'letterSpacing' | 'padding' | 'scrollback';

/**
 * The bounds the page keeps each numeric setting in: the same as the host's clamps, so that every
 * value the page stores passes the host's repair unchanged.
 */
export const SETTING_LIMITS: Readonly<Record<NumericSetting, SettingLimits>> = {
  fontSize: { min: 8, max: 40, step: 0.5 },
  lineHeight: { min: 0.8, max: 3, step: 0.05 },
  letterSpacing: { min: -2, max: 6, step: 0.25 },
  padding: { min: 0, max: 64, step: 1 },
  scrollback: { min: 500, max: 200000, step: 1000 },
};

const DEFAULT_FONT_FAMILY =
  '"Cascadia Mono", "Cascadia Code", Consolas, "Sarasa Mono SC", "Noto Sans Mono CJK SC", "Microsoft YaHei UI", monospace';

/** Name of a workspace whose root has no usable last segment. */
const FALLBACK_WORKSPACE_NAME = '工作区';

// One counter for the whole page, so two ids made in the same millisecond still differ.
let idCounter = 0;

export function newId(prefix: 'pane' | 'tab' | 'ws'): string {
  idCounter += 1;
  return `${prefix}-${Date.now().toString(36)}-${idCounter.toString(36)}`;
}

export function newPane(cwd?: string | null): PaneNode {
  return { type: 'pane', id: newId('pane'), cwd: cwd ?? null };
}

export function newTab(cwd?: string | null, title?: string | null): Tab {
  const pane = newPane(cwd);
  return { id: newId('tab'), title: title ?? null, cwd: cwd ?? null, layout: pane, activePaneId: pane.id };
}

export function newWorkspace(name: string, root: string): Workspace {
  const tab = newTab(root);
  return { id: newId('ws'), name, root, tabs: [tab], activeTabId: tab.id };
}

export function defaultSettings(): Settings {
  return {
    fontFamily: DEFAULT_FONT_FAMILY,
    fontSize: 14,
    lineHeight: 1.25,
    letterSpacing: 0,
    cursorStyle: 'bar',
    cursorBlink: true,
    theme: 'tarn-dark',
    locale: 'system',
    defaultShell: '',
    shellArgs: [],
    defaultCwd: '',
    scrollback: 100000,
    padding: 8,
    altScreenWheel: true,
  };
}

export function defaultConfig(): ConfigFile {
  return {
    schemaVersion: 1,
    settings: defaultSettings(),
    activeWorkspaceId: null,
    window: { width: 1180, height: 780, maximized: false },
    workspaces: [],
  };
}

export function activeWorkspace(config: ConfigFile): Workspace | null {
  const list = config.workspaces;
  if (list.length === 0) return null;
  return list.find((w) => w.id === config.activeWorkspaceId) ?? list[0];
}

export function activeTab(ws: Workspace | null | undefined): Tab | null {
  if (!ws) return null;
  return ws.tabs.find((t) => t.id === ws.activeTabId) ?? ws.tabs[0] ?? null;
}

export function mapWorkspace(config: ConfigFile, wsId: string, fn: (ws: Workspace) => Workspace): ConfigFile {
  return { ...config, workspaces: config.workspaces.map((w) => (w.id === wsId ? fn(w) : w)) };
}

export function mapTab(
  config: ConfigFile,
  wsId: string,
  tabId: string,
  fn: (tab: Tab, ws: Workspace) => Tab,
): ConfigFile {
  return mapWorkspace(config, wsId, (ws) => ({
    ...ws,
    tabs: ws.tabs.map((t) => (t.id === tabId ? fn(t, ws) : t)),
  }));
}

export function deepClone<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Light repair of a loaded configuration: fills missing settings, keeps the locale to known
 * values, and makes sure every workspace has a tab and every active pointer names something.
 * The host has already done the full repair; this only guards the page's own assumptions.
 */
export function normalizeConfig(loaded: unknown): ConfigFile {
  const cloned: unknown = deepClone(loaded);
  const config: Record<string, unknown> = isRecord(cloned) ? cloned : {};

  const settings: Record<string, unknown> = {
    ...defaultSettings(),
    ...(isRecord(config.settings) ? config.settings : {}),
  };
  const locale = settings.locale;
  // A missing locale stays missing (the selection reads it as the system's); anything that is
  // not an accepted setting would otherwise leave the page in a language nobody chose.
  if (locale != null && (typeof locale !== 'string' || !isLocaleSetting(locale))) settings.locale = 'system';
  config.settings = settings;

  const workspaces = (Array.isArray(config.workspaces) ? config.workspaces : []).filter(isRecord);
  for (const ws of workspaces) {
    if (!Array.isArray(ws.tabs) || ws.tabs.length === 0) {
      ws.tabs = [newTab(typeof ws.root === 'string' ? ws.root : null)];
    }
    const tabs = ws.tabs as unknown[];
    if (!tabs.some((t) => isRecord(t) && t.id === ws.activeTabId)) {
      const first = tabs[0];
      ws.activeTabId = isRecord(first) ? first.id : null;
    }
  }
  config.workspaces = workspaces;
  if (!workspaces.some((w) => w.id === config.activeWorkspaceId)) {
    config.activeWorkspaceId = workspaces.length > 0 ? workspaces[0].id : null;
  }
  return config as unknown as ConfigFile;
}

/** The name given to a workspace made from a directory: its last path segment. */
export function workspaceNameFromRoot(root: string): string {
  // A root of separators only has no segment to name the workspace by.
  return /[^/\\]/.test(root) ? baseName(root) : FALLBACK_WORKSPACE_NAME;
}
