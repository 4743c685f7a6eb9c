// The adapter for the desktop program: every operation is one host command over the web-view
// layer's bridge, and the two session events come through its event interface. Rejections are
// passed on unchanged; the callers decide what a failure means.
import type { ConfigFile } from '../model/config';
import { base64ToBytes } from './base64';
import { openWithDefaultProgram } from './plugins';
import type {
  Backend,
  ExitListener,
  LoadResult,
  OutputListener,
  PaneProcessInfo,
  ShellEntry,
  SpawnOptions,
  SpawnReply,
  SystemInfo,
  Unsubscribe,
} from './types';

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
type Listen = <T>(event: string, handler: (event: { event: string; payload: T }) => void) => Promise<Unsubscribe>;

interface OutputPayload {
  id: string;
  data: string;
}

interface ExitPayload {
  id: string;
  code?: number | null;
}

export class HostBackend implements Backend {
  readonly kind = 'host';

  private constructor(
    private readonly invoke: Invoke,
    private readonly listen: Listen,
  ) {}

  /** Loads the command and the event interfaces side by side and resolves once both are there. */
  static async load(): Promise<HostBackend> {
    const [core, events] = await Promise.all([import('../../webview/core'), import('../../webview/event')]);
    return new HostBackend(core.invoke, events.listen);
  }

  spawn(options: SpawnOptions): Promise<SpawnReply> {
    return this.invoke('pty_spawn', { options });
  }

  write(id: string, data: string): Promise<void> {
    return this.invoke('pty_write', { id, data });
  }

  resize(id: string, cols: number, rows: number): Promise<void> {
    return this.invoke('pty_resize', { id, cols, rows });
  }

  kill(id: string): Promise<void> {
    return this.invoke('pty_kill', { id });
  }

  loadConfig(): Promise<LoadResult> {
    return this.invoke('config_load');
  }

  saveConfig(config: ConfigFile): Promise<string> {
    return this.invoke('config_save', { config });
  }

  resetConfig(): Promise<LoadResult> {
    return this.invoke('config_reset');
  }

  configPath(): Promise<string> {
    return this.invoke('config_path');
  }

  systemInfo(): Promise<SystemInfo> {
    return this.invoke('system_info');
  }

  listShells(): Promise<ShellEntry[]> {
    return this.invoke('list_shells');
  }

  paneProcessInfo(ids: string[]): Promise<PaneProcessInfo[]> {
    return this.invoke('pane_process_info', { ids });
  }

  pathExists(path: string): Promise<boolean> {
    return this.invoke('path_exists', { path });
  }

  openUrl(url: string): Promise<void> {
    return this.invoke('open_url', { url });
  }

  openHomepage(): Promise<void> {
    return openWithDefaultProgram(__TARNWICK_HOMEPAGE__);
  }

  onOutput(listener: OutputListener): Promise<Unsubscribe> {
    return this.listen<OutputPayload>('pty:output', ({ payload }) => listener(payload.id, base64ToBytes(payload.data)));
  }

  acknowledgeOutput(id: string, bytes: number, window?: number): Promise<void> {
    return this.invoke('pty_ack', window === undefined ? { id, bytes } : { id, bytes, window });
  }

  onExit(listener: ExitListener): Promise<Unsubscribe> {
    return this.listen<ExitPayload>('pty:exit', ({ payload }) => listener(payload.id, payload.code ?? null));
  }
}
