// The page's one road to the host: the adapter interface and the records that pass through it.
import type { ConfigFile } from '../model/config';

/** What the page asks `pty_spawn` for; keys in the order the host lists them. */
export interface SpawnOptions {
  id: string;
  shell?: string | null;
  args?: string[];
  cwd?: string | null;
  theme?: string | null;
  cols?: number;
  rows?: number;
  env?: Record<string, string>;
}

export interface SpawnReply {
  id: string;
  pid: number | null;
  shell: string;
  cwd: string;
  cwdFallback: boolean;
  requestedCwd: string | null;
}

/** The reply of `config_load` and `config_reset`. */
export interface LoadResult {
  config: ConfigFile;
  recovered: boolean;
  backupPath: string | null;
  recoverReason: string | null;
  path: string;
}

export interface SystemInfo {
  os: string;
  defaultShell: string;
  homeDir: string;
  configPath: string;
  appVersion: string;
}

export interface ShellEntry {
  name: string;
  path: string;
}

export interface PaneProcessInfo {
  id: string;
  alive: boolean;
  cwd: string | null;
  cwdName: string | null;
  children: number;
}

export type OutputListener = (id: string, data: Uint8Array) => void;
export type ExitListener = (id: string, code: number | null) => void;
export type Unsubscribe = () => void;

/**
 * The browser preview's `kind`: "mock" is the preview's name here, as in its storage key and its
 * banner's message key, which keep that name too.
 */
export const PREVIEW_KIND = 'mock';

/** `host` in the desktop program, the preview's kind in a browser. */
export type BackendKind = 'host' | typeof PREVIEW_KIND;

/** The host's services as the page sees them. */
export interface Backend {
  readonly kind: BackendKind;
  spawn(options: SpawnOptions): Promise<SpawnReply>;
  write(id: string, data: string): Promise<void>;
  resize(id: string, cols: number, rows: number): Promise<void>;
  kill(id: string): Promise<void>;
  loadConfig(): Promise<LoadResult>;
  /** Resolves with where the configuration went (the file's path on the host). */
  saveConfig(config: ConfigFile): Promise<string>;
  resetConfig(): Promise<LoadResult>;
  configPath(): Promise<string>;
  systemInfo(): Promise<SystemInfo>;
  listShells(): Promise<ShellEntry[]>;
  paneProcessInfo(ids: string[]): Promise<PaneProcessInfo[]>;
  pathExists(path: string): Promise<boolean>;
  openUrl(url: string): Promise<void>;
  openHomepage(): Promise<void>;
  onOutput(listener: OutputListener): Promise<Unsubscribe>;
  onExit(listener: ExitListener): Promise<Unsubscribe>;
  /**
   * Tells the host that a pane's terminal has taken in `bytes` more of its session's output; the
   * host holds back reading a session that runs too far ahead, by `window` bytes when given. Only
   * the host adapter has it.
   */
  acknowledgeOutput?(id: string, bytes: number, window?: number): Promise<void>;
}
