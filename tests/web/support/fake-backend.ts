// An in-memory Backend for controller tests: every operation is a spy, sessions are answered at
// once unless a test holds them, and the two events are fired by hand.
import { vi } from 'vitest';

import type {
  Backend,
  BackendKind,
  ExitListener,
  LoadResult,
  OutputListener,
  PaneProcessInfo,
  SpawnOptions,
  SpawnReply,
} from '../../../web/src/backend/types';
import { defaultConfig, type ConfigFile } from '../../../web/src/model/config';

export interface FakeBackend extends Backend {
  kind: BackendKind;
  spawned: SpawnOptions[];
  killed: string[];
  /** What `pane_process_info` reports per pane; panes not named are alive with no children. */
  processes: Map<string, Partial<PaneProcessInfo>>;
  loadResult: LoadResult;
  emitOutput(id: string, data: Uint8Array): void;
  emitExit(id: string): void;
  spawn: ReturnType<typeof vi.fn<(options: SpawnOptions) => Promise<SpawnReply>>>;
  paneProcessInfo: ReturnType<typeof vi.fn<(ids: string[]) => Promise<PaneProcessInfo[]>>>;
  kill: ReturnType<typeof vi.fn<(id: string) => Promise<void>>>;
  write: ReturnType<typeof vi.fn<(id: string, data: string) => Promise<void>>>;
  pathExists: ReturnType<typeof vi.fn<(path: string) => Promise<boolean>>>;
}

/** Adds a listener; the returned function takes it out again. */
function subscribe<T>(listeners: T[], fn: T): () => void {
  listeners.push(fn);
  return () => {
    const at = listeners.indexOf(fn);
    if (at >= 0) listeners.splice(at, 1);
  };
}

export function fakeBackend(config: ConfigFile = defaultConfig()): FakeBackend {
  const outputs: OutputListener[] = [];
  const exits: ExitListener[] = [];
  const backend: FakeBackend = {
    kind: 'host',
    spawned: [],
    killed: [],
    processes: new Map(),
    loadResult: { config, recovered: false, backupPath: null, recoverReason: null, path: '/home/me/.config/tarnwick.json' },
    emitOutput: (id, data) => outputs.forEach((fn) => fn(id, data)),
    emitExit: (id) => exits.forEach((fn) => fn(id, null)),
    spawn: vi.fn(async (options: SpawnOptions) => {
      backend.spawned.push(options);
      const cwd = options.cwd ?? '/home/me';
      return { id: options.id, pid: 100 + backend.spawned.length, shell: '/bin/bash', cwd, cwdFallback: false, requestedCwd: null };
    }),
    write: vi.fn(async () => {}),
    resize: vi.fn(async () => {}),
    kill: vi.fn(async (id: string) => {
      backend.killed.push(id);
    }),
    loadConfig: vi.fn(async () => backend.loadResult),
    saveConfig: vi.fn(async () => '/home/me/.config/tarnwick.json'),
    resetConfig: vi.fn(async () => backend.loadResult),
    configPath: vi.fn(async () => backend.loadResult.path),
    systemInfo: vi.fn(async () => ({ os: 'linux', defaultShell: '/bin/bash', homeDir: '/home/me', configPath: '', appVersion: '0.1.0' })),
    listShells: vi.fn(async () => [{ name: 'bash', path: '/bin/bash' }]),
    paneProcessInfo: vi.fn(async (ids: string[]) =>
      ids.map((id) => ({ id, alive: true, cwd: null, cwdName: null, children: 0, ...backend.processes.get(id) })),
    ),
    pathExists: vi.fn(async () => true),
    openUrl: vi.fn(async () => {}),
    openHomepage: vi.fn(async () => {}),
    onOutput: vi.fn(async (fn: OutputListener) => subscribe(outputs, fn)),
    onExit: vi.fn(async (fn: ExitListener) => subscribe(exits, fn)),
  };
  return backend;
}
