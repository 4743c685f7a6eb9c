// Placeholder for the browser-preview back end: enough for the page to start outside the host,
// with the configuration held in memory and sessions that accept input and print nothing.
import { defaultConfig, type ConfigFile } from '../model/config';
import type { Backend, LoadResult, ShellEntry, SpawnOptions, SpawnReply } from './types';

const HOME_DIR = 'C:\\Users\\preview';

export class PreviewBackend implements Backend {
  readonly kind = 'mock';
  private config: ConfigFile = defaultConfig();
  private readonly alive = new Set<string>();

  async spawn(options: SpawnOptions): Promise<SpawnReply> {
    this.alive.add(options.id);
    const cwd = options.cwd || `${HOME_DIR}\\tarnwick`;
    const shell = options.shell || 'mock-shell';
    return { id: options.id, pid: null, shell, cwd, cwdFallback: false, requestedCwd: null };
  }
  async write(): Promise<void> {}
  async resize(): Promise<void> {}
  async kill(id: string): Promise<void> {
    this.alive.delete(id);
  }
  async loadConfig(): Promise<LoadResult> {
    return { config: this.config, recovered: false, backupPath: null, recoverReason: null, path: 'localStorage' };
  }
  async saveConfig(config: ConfigFile): Promise<string> {
    this.config = config;
    return 'localStorage';
  }
  async resetConfig(): Promise<LoadResult> {
    this.config = defaultConfig();
    return this.loadConfig();
  }
  async configPath(): Promise<string> {
    return 'localStorage';
  }
  async systemInfo() {
    return {
      os: 'browser-preview',
      defaultShell: 'mock-shell',
      homeDir: HOME_DIR,
      configPath: 'localStorage',
      appVersion: '0.1.0-preview',
    };
  }
  async listShells(): Promise<ShellEntry[]> {
    return [];
  }
  async paneProcessInfo(ids: string[]) {
    return ids.map((id) => ({ id, alive: this.alive.has(id), cwd: null, cwdName: null, children: 0 }));
  }
  async pathExists(): Promise<boolean> {
    return true;
  }
  async openUrl(): Promise<void> {}
  async openHomepage(): Promise<void> {}
  async onOutput() {
    return () => {};
  }
  async onExit() {
    return () => {};
  }
}
