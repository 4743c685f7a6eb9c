// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Backend } from '../../../web/src/backend';

// The event interface of the web-view layer, stood in for by a tiny in-page event bus.
const handlers = new Map<string, Set<(event: { event: string; payload: unknown }) => void>>();
function emit(event: string, payload: unknown): void {
  for (const handler of handlers.get(event) ?? []) handler({ event, payload });
}
vi.mock('../../../web/webview/event', () => ({
  listen: async (event: string, handler: (event: { event: string; payload: unknown }) => void) => {
    const set = handlers.get(event) ?? new Set();
    handlers.set(event, set);
    const entry = (e: { event: string; payload: unknown }) => handler(e);
    set.add(entry);
    return () => set.delete(entry);
  },
}));

const opened: string[] = [];
vi.mock('../../../web/webview/opener', () => ({
  openUrl: async (url: string) => void opened.push(url),
}));

let dialogAnswer: unknown = null;
vi.mock('../../../web/webview/dialog', () => ({
  open: vi.fn(async () => dialogAnswer),
}));

// The real command module over a fake injected bridge that records every invoke.
const calls: { command: string; args: Record<string, unknown> }[] = [];
let reply: (command: string) => Promise<unknown> = async () => null;

async function loadIndex() {
  vi.resetModules();
  return import('../../../web/src/backend');
}

beforeEach(() => {
  calls.length = 0;
  handlers.clear();
  opened.length = 0;
  reply = async () => null;
  window.__tarnwickBridge = {
    invoke: (command, args) => {
      calls.push({ command, args });
      return reply(command);
    },
  };
});

afterEach(() => {
  delete window.__tarnwickBridge;
});

describe('choosing the back end', () => {
  it('builds the host adapter once for every caller when the bridge is there', async () => {
    const { getBackend, hasHostBridge } = await loadIndex();
    const { HostBackend } = await import('../../../web/src/backend/host');
    const load = vi.spyOn(HostBackend, 'load');
    expect(hasHostBridge()).toBe(true);
    const first = getBackend();
    const second = getBackend();
    expect(second).toBe(first);
    expect((await first).kind).toBe('host');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('falls back to the browser preview without the bridge', async () => {
    delete window.__tarnwickBridge;
    const { getBackend, hasHostBridge } = await loadIndex();
    expect(hasHostBridge()).toBe(false);
    expect((await getBackend()).kind).toBe('mock');
  });
});

describe('host adapter', () => {
  let backend: Backend;
  beforeEach(async () => {
    backend = await (await loadIndex()).getBackend();
  });

  it('sends each operation as its host command with exactly these arguments', async () => {
    const config = { schemaVersion: 1 } as never;
    const options = { id: 'pane-1', shell: null, args: [], cwd: null, theme: 'tarn-dark', cols: 80, rows: 24 };
    const cases: [() => Promise<unknown>, string, Record<string, unknown>][] = [
      [() => backend.spawn(options), 'pty_spawn', { options }],
      [() => backend.write('pane-1', 'ls\r'), 'pty_write', { id: 'pane-1', data: 'ls\r' }],
      [() => backend.resize('pane-1', 120, 40), 'pty_resize', { id: 'pane-1', cols: 120, rows: 40 }],
      [() => backend.kill('pane-1'), 'pty_kill', { id: 'pane-1' }],
      [() => backend.loadConfig(), 'config_load', {}],
      [() => backend.saveConfig(config), 'config_save', { config }],
      [() => backend.resetConfig(), 'config_reset', {}],
      [() => backend.configPath(), 'config_path', {}],
      [() => backend.systemInfo(), 'system_info', {}],
      [() => backend.listShells(), 'list_shells', {}],
      [() => backend.paneProcessInfo(['a', 'b']), 'pane_process_info', { ids: ['a', 'b'] }],
      [() => backend.pathExists('/tmp'), 'path_exists', { path: '/tmp' }],
      [() => backend.openUrl('https://a.example/'), 'open_url', { url: 'https://a.example/' }],
    ];
    for (const [call] of cases) await call();
    expect(calls).toEqual(cases.map(([, command, args]) => ({ command, args })));
  });

  it('passes replies through and rejects with the host error text unchanged', async () => {
    reply = async (command) => {
      if (command === 'pty_spawn') throw '启动 shell 失败: no such file';
      return { path: '/cfg/tarnwick.json' };
    };
    await expect(backend.loadConfig()).resolves.toEqual({ path: '/cfg/tarnwick.json' });
    await expect(backend.spawn({ id: 'p' })).rejects.toBe('启动 shell 失败: no such file');
  });

  it('opens the maker site through the shell-open plug-in, not a command', async () => {
    await backend.openHomepage();
    expect(opened).toEqual([__TARNWICK_HOMEPAGE__]);
    expect(calls).toEqual([]);
  });

  it('delivers decoded output and exit codes, and each subscription ends on its own', async () => {
    const seen: [string, number[]][] = [];
    const other: string[] = [];
    const stop = await backend.onOutput((id, data) => seen.push([id, [...data]]));
    await backend.onOutput((id) => other.push(id));
    const exits: [string, number | null][] = [];
    await backend.onExit((id, code) => exits.push([id, code]));

    emit('pty:output', { id: 'p1', data: 'aGk=' });
    emit('pty:output', { id: 'p1', data: '' });
    stop();
    emit('pty:output', { id: 'p2', data: '/w==' });
    emit('pty:exit', { id: 'p1' });
    emit('pty:exit', { id: 'p2', code: null });

    expect(seen).toEqual([
      ['p1', [104, 105]],
      ['p1', []],
    ]);
    expect(other).toEqual(['p1', 'p1', 'p2']);
    expect(exits).toEqual([
      ['p1', null],
      ['p2', null],
    ]);
  });
});

describe('plug-in calls', () => {
  it('asks for one directory and counts anything but a text as no choice', async () => {
    const { openDirectoryDialog } = await import('../../../web/src/backend/plugins');
    const dialog = await import('../../../web/webview/dialog');
    dialogAnswer = '/home/me/src';
    await expect(openDirectoryDialog('/home/me')).resolves.toBe('/home/me/src');
    expect(dialog.open).toHaveBeenLastCalledWith({ directory: true, multiple: false, defaultPath: '/home/me' });
    for (const answer of [null, ['/a', '/b'], undefined]) {
      dialogAnswer = answer;
      await expect(openDirectoryDialog('/home/me')).resolves.toBeNull();
    }
  });
});

describe('base64ToBytes', () => {
  it.each([
    ['', []],
    ['AAE=', [0, 1]],
    ['/w==', [255]],
    ['G1szMW3kuK0=', [27, 91, 51, 49, 109, 0xe4, 0xb8, 0xad]],
  ])('%j decodes to %j', async (text, bytes) => {
    const { base64ToBytes } = await import('../../../web/src/backend');
    const out = base64ToBytes(text);
    expect(out).toBeInstanceOf(Uint8Array);
    expect([...out]).toEqual(bytes);
  });
});
