// The back end of the page when it runs in an ordinary browser: a simulated shell per pane
// (preview-shell.ts) and the configuration in local storage. Nothing reaches a process or file.
import { errorText } from '../helpers';
import { defaultConfig, type ConfigFile } from '../model/config';
import { PreviewShell } from './preview-shell';
import { shortDirName } from './preview-texts';
import {
  PREVIEW_KIND,
  type Backend,
  type ExitListener,
  type LoadResult,
  type OutputListener,
  type PaneProcessInfo,
  type ShellEntry,
  type SpawnOptions,
  type SpawnReply,
  type SystemInfo,
  type Unsubscribe,
} from './types';

export const PREVIEW_STORAGE_KEY = 'tarnwick.mock.config.v1';
export const PREVIEW_HOME = 'C:\\Users\\preview';
export const PREVIEW_DEFAULT_CWD = 'C:\\Users\\preview\\tarnwick';
const PREVIEW_HOMEPAGE = __TARNWICK_HOMEPAGE__;

/** The stored configuration, or the default one when nothing usable is stored. */
function readStoredConfig(): ConfigFile {
  let text: string | null = null;
  try {
    text = window.localStorage.getItem(PREVIEW_STORAGE_KEY);
  } catch {
    text = null; // storage blocked: behave as if nothing were stored
  }
  if (text === null) return defaultConfig();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return defaultConfig();
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return defaultConfig();
  if (!(parsed as { settings?: unknown }).settings) return defaultConfig();
  return parsed as ConfigFile;
}

function openDetached(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

function loadResult(config: ConfigFile, path: string): LoadResult {
  return { config, recovered: false, backupPath: null, recoverReason: null, path };
}

const SHELLS: readonly ShellEntry[] = [
  { name: 'PowerShell 7 (pwsh)', path: 'C:\\Program Files\\PowerShell\\7\\pwsh.exe' },
  { name: 'Windows PowerShell', path: 'C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe' },
  { name: '命令提示符 (cmd)', path: 'C:\\Windows\\System32\\cmd.exe' },
];

/** Subscribers in the order added; each `add` is one more subscription, even of the same function. */
function listenerList<A extends unknown[]>() {
  let entries: { fn: (...args: A) => void }[] = [];
  return {
    add(fn: (...args: A) => void): () => void {
      const entry = { fn };
      entries.push(entry);
      return () => {
        entries = entries.filter((e) => e !== entry);
      };
    },
    call(...args: A): void {
      for (const entry of entries) entry.fn(...args);
    },
  };
}

/** The browser preview's back end. */
export class PreviewBackend implements Backend {
  readonly kind = PREVIEW_KIND;
  private readonly sessions = new Map<string, PreviewShell>();
  private readonly outputs = listenerList<Parameters<OutputListener>>();
  private readonly exits = listenerList<Parameters<ExitListener>>();
  private readonly encoder = new TextEncoder();

  async spawn(options: SpawnOptions): Promise<SpawnReply> {
    const { id } = options;
    const shell = new PreviewShell(
      id,
      options.cwd ? options.cwd : PREVIEW_DEFAULT_CWD,
      options.cols ?? 80,
      options.rows ?? 24,
      (text) => {
        if (text !== '') this.outputs.call(id, this.encoder.encode(text));
      },
      () => this.exits.call(id, 0),
    );
    this.sessions.get(id)?.end();
    this.sessions.set(id, shell);
    shell.start();
    return {
      id,
      pid: null,
      shell: options.shell ? options.shell : 'mock-shell',
      cwd: shell.cwd,
      cwdFallback: false,
      requestedCwd: null,
    };
  }

  async write(id: string, data: string): Promise<void> {
    const shell = this.sessions.get(id);
    if (shell?.alive) shell.feed(data);
  }

  async resize(id: string, cols: number, rows: number): Promise<void> {
    const shell = this.sessions.get(id);
    if (shell) {
      shell.cols = cols;
      shell.rows = rows;
    }
  }

  async kill(id: string): Promise<void> {
    this.sessions.get(id)?.end();
    this.sessions.delete(id);
  }

  async loadConfig(): Promise<LoadResult> {
    return loadResult(readStoredConfig(), '%APPDATA%\\com.tarnwick.terminal\\tarnwick.json (浏览器预览为 localStorage)');
  }

  async saveConfig(config: ConfigFile): Promise<string> {
    try {
      window.localStorage.setItem(PREVIEW_STORAGE_KEY, JSON.stringify(config));
    } catch (err) {
      throw errorText(err);
    }
    return 'localStorage';
  }

  async resetConfig(): Promise<LoadResult> {
    try {
      window.localStorage.removeItem(PREVIEW_STORAGE_KEY);
    } catch (err) {
      throw errorText(err);
    }
    return loadResult(defaultConfig(), 'localStorage');
  }

  async configPath(): Promise<string> {
    return 'localStorage（浏览器预览模式）';
  }

  async systemInfo(): Promise<SystemInfo> {
    return {
      os: 'browser-preview',
      defaultShell: 'mock-shell',
      homeDir: PREVIEW_HOME,
      configPath: 'localStorage',
      appVersion: '0.1.0-preview',
    };
  }

  async listShells(): Promise<ShellEntry[]> {
    return SHELLS.map((s) => ({ ...s }));
  }

  async paneProcessInfo(ids: string[]): Promise<PaneProcessInfo[]> {
    return ids.map((id) => {
      const shell = this.sessions.get(id);
      return {
        id,
        alive: shell?.alive ?? false,
        cwd: shell ? shell.cwd : null,
        cwdName: shortDirName(shell ? shell.cwd : ''),
        children: 0,
      };
    });
  }

  async pathExists(): Promise<boolean> {
    return true;
  }

  async openUrl(url: string): Promise<void> {
    openDetached(url);
  }

  async openHomepage(): Promise<void> {
    openDetached(PREVIEW_HOMEPAGE);
  }

  async onOutput(listener: OutputListener): Promise<Unsubscribe> {
    return this.outputs.add(listener);
  }

  async onExit(listener: ExitListener): Promise<Unsubscribe> {
    return this.exits.add(listener);
  }
}
