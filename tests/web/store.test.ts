import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Backend, LoadResult } from '../../web/src/backend';
import { defaultConfig, type ConfigFile, type LayoutNode, type Tab, type Workspace } from '../../web/src/model/config';
import { pathTo } from '../../web/src/model/layout';
import { Store } from '../../web/src/store';

const p = (id: string, cwd: string | null = null): LayoutNode => ({ type: 'pane', id, cwd });
const s = (first: LayoutNode, second: LayoutNode): LayoutNode => ({
  type: 'split',
  direction: 'horizontal',
  ratio: 0.5,
  children: [first, second],
});
const tab = (id: string, layout: LayoutNode = p(`p-${id}`), cwd: string | null = null): Tab => ({
  id,
  title: null,
  cwd,
  layout,
  activePaneId: null,
});
const workspace = (id: string, tabs: Tab[], activeTabId: string | null = null): Workspace => ({
  id,
  name: id,
  root: `/home/${id}`,
  tabs,
  activeTabId,
});

function fakeBackend(config: unknown, overrides: Partial<Backend> = {}) {
  const load: LoadResult = {
    config: config as ConfigFile,
    recovered: false,
    backupPath: null,
    recoverReason: null,
    path: '/cfg/tarnwick.json',
  };
  const backend = {
    kind: 'host',
    loadConfig: vi.fn(async () => load),
    systemInfo: vi.fn(async () => ({
      os: 'linux',
      defaultShell: '/bin/bash',
      homeDir: '/home/me',
      configPath: load.path,
      appVersion: '0.1.0',
    })),
    listShells: vi.fn(async () => [{ name: 'bash', path: '/bin/bash' }]),
    saveConfig: vi.fn(async () => load.path),
    ...overrides,
  };
  return backend as unknown as Backend & { saveConfig: ReturnType<typeof vi.fn> };
}

async function storeWith(config: unknown, overrides: Partial<Backend> = {}) {
  const backend = fakeBackend(config, overrides);
  const store = new Store(async () => backend);
  await store.bootstrap();
  return { store, backend };
}

function configOf(workspaces: Workspace[], activeWorkspaceId: string | null = null): ConfigFile {
  return { ...defaultConfig(), workspaces, activeWorkspaceId };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('bootstrap', () => {
  it('loads, normalises and focuses the active tab pane', async () => {
    const ws = workspace('a', [tab('t1'), { ...tab('t2', s(p('x'), p('y'))), activePaneId: 'y' }], 't2');
    const { store } = await storeWith({ ...configOf([ws]), settings: { fontSize: 99 } });
    expect(store.state).toMatchObject({ loaded: true, configPath: '/cfg/tarnwick.json', focusedPaneId: 'y' });
    expect(store.settings.fontSize).toBe(99);
    expect(store.settings.cursorStyle).toBe('bar');
    expect(store.state.shells).toEqual([{ name: 'bash', path: '/bin/bash' }]);
    expect(store.paneIdsInActiveTab).toEqual(['x', 'y']);
  });

  it.each([
    ['', 'me', '/home/me'],
    ['/srv/projects/tarn/', 'tarn', '/srv/projects/tarn/'],
  ])('with no workspace and defaultCwd %j creates %j in %j without saving it', async (defaultCwd, name, root) => {
    const { store, backend } = await storeWith({ ...defaultConfig(), settings: { defaultCwd } });
    expect(store.state.config.workspaces).toHaveLength(1);
    expect(store.ws).toMatchObject({ name, root });
    expect(store.state.config.activeWorkspaceId).toBe(store.ws?.id);
    expect(store.state.focusedPaneId).toBe(store.paneIdsInActiveTab[0]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(backend.saveConfig).not.toHaveBeenCalled();
  });

  it('fails with the error of whichever request fails', async () => {
    const backend = fakeBackend(defaultConfig(), { listShells: () => Promise.reject('列出 shell 失败') });
    const store = new Store(async () => backend);
    await expect(store.bootstrap()).rejects.toBe('列出 shell 失败');
    expect(store.state.loaded).toBe(false);
  });
});

describe('change notification', () => {
  const two = () => configOf([workspace('a', [tab('t1', s(p('x'), p('y'))), tab('t2', p('z'))], 't1')]);

  it.each<[string, (store: Store) => void]>([
    ['a configuration mutation', (store) => store.mutateActiveTab((t) => ({ ...t, title: 'T' }))],
    ['an unsaved one', (store) => store.mutateConfigUnsaved((c) => ({ ...c, activeWorkspaceId: null }))],
    ['a focus change', (store) => store.setFocus('y')],
    ['a tab switch', (store) => store.selectTab('t2')],
    ['a new workspace', (store) => store.addWorkspace('n', '/srv/n')],
    ['closing the active tab', (store) => store.closeTab('t1')],
    ['forgetting a pane', (store) => store.forgetPaneRuntime('x')],
  ])('%s notifies once, with the change complete', async (_what, change) => {
    const { store } = await storeWith(two());
    store.setPaneRuntime('x', { cwd: '/x' });
    const snapshot = () => JSON.stringify([store.state.config, store.state.focusedPaneId, [...store.state.paneRuntime]]);
    const before = snapshot();
    const seen: string[] = [];
    store.subscribe(() => seen.push(snapshot()));
    change(store);
    expect(seen).toEqual([snapshot()]);
    expect(seen[0]).not.toBe(before);
  });
});

describe('saving', () => {
  it('ten changes 100 ms apart give one save 250 ms after the last', async () => {
    const { store, backend } = await storeWith(configOf([workspace('a', [tab('t1')])]));
    for (let i = 0; i < 10; i++) {
      store.updateSettings({ fontSize: 10 + i });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(backend.saveConfig).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(149);
    expect(backend.saveConfig).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
    expect(backend.saveConfig.mock.calls[0][0].settings.fontSize).toBe(19);
  });

  it('flushSave sends at once and cancels the timer; with nothing pending it sends nothing', async () => {
    const { store, backend } = await storeWith(configOf([workspace('a', [tab('t1')])]));
    await store.flushSave();
    expect(backend.saveConfig).not.toHaveBeenCalled();
    store.updateSettings({ padding: 4 });
    await store.flushSave();
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
    await store.saveNow();
    expect(backend.saveConfig).toHaveBeenCalledTimes(2);
  });

  it('never sends the placeholder configuration held before the stored one is loaded', async () => {
    let finishLoad: (load: LoadResult) => void = () => {};
    const backend = fakeBackend(defaultConfig(), {
      loadConfig: () => new Promise<LoadResult>((resolve) => (finishLoad = resolve)),
    });
    const store = new Store(async () => backend);
    const booting = store.bootstrap();
    await vi.advanceTimersByTimeAsync(0);
    await store.saveNow();
    expect(backend.saveConfig).not.toHaveBeenCalled();
    finishLoad({ config: defaultConfig(), recovered: false, backupPath: null, recoverReason: null, path: '' });
    await booting;
    await store.saveNow();
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
  });

  it('reports a failed save once, with the fixed prefix, for 6500 ms', async () => {
    const { store } = await storeWith(configOf([workspace('a', [tab('t1')])]), {
      saveConfig: () => Promise.reject('替换配置文件失败: 拒绝访问'),
    });
    await store.saveNow();
    await store.saveNow();
    expect(store.listToasts()).toEqual([
      { id: 1, kind: 'error', text: '保存配置失败：替换配置文件失败: 拒绝访问' },
    ]);
    await vi.advanceTimersByTimeAsync(6499);
    expect(store.listToasts()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.listToasts()).toEqual([]);
  });

  it('focus and the active-tab pointer are not saved by themselves', async () => {
    const { store, backend } = await storeWith(configOf([workspace('a', [tab('t1', s(p('x'), p('y')))])]));
    store.setFocus('y');
    store.syncActiveTabPointer();
    expect(store.tab?.activePaneId).toBe('y');
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.saveConfig).not.toHaveBeenCalled();
  });
});

describe('toasts', () => {
  it('last 3200 ms except errors, and only the newest one is compared for repeats', async () => {
    const store = new Store(async () => fakeBackend(defaultConfig()));
    const seen = vi.fn();
    store.subscribe(seen);
    store.toast('info', 'copied');
    store.toast('info', 'copied');
    store.toast('warn', 'copied');
    store.toast('info', 'copied');
    expect(store.listToasts().map((t) => [t.id, t.kind])).toEqual([
      [1, 'info'],
      [2, 'warn'],
      [3, 'info'],
    ]);
    expect(seen).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(3200);
    expect(store.listToasts()).toEqual([]);
    store.toast('error', 'boom');
    await vi.advanceTimersByTimeAsync(3200);
    expect(store.listToasts()).toHaveLength(1);
  });
});

describe('tabs', () => {
  const three = () => workspace('a', [tab('t1', p('p1'), '/one'), tab('t2', p('p2')), tab('t3', p('p3'))]);

  it.each([
    { what: 'the active third tab', active: 't3', close: 't3', after: 't2' },
    { what: 'the active middle tab', active: 't2', close: 't2', after: 't1' },
    { what: 'the active first tab', active: 't1', close: 't1', after: 't2' },
    { what: 'an inactive tab', active: 't2', close: 't1', after: 't2' },
  ])('closing $what leaves $after active', async ({ active, close, after }) => {
    const { store } = await storeWith(configOf([{ ...three(), activeTabId: active }]));
    expect(store.closeTab(close)).toEqual([`p${close.slice(1)}`]);
    expect(store.tab?.id).toBe(after);
    expect(store.ws?.tabs.map((t) => t.id)).not.toContain(close);
    expect(store.state.focusedPaneId).toBe(`p${after.slice(1)}`);
  });

  it('closing the only tab leaves a fresh tab in its directory and returns the old panes', async () => {
    const only = tab('t1', s(p('x'), p('y')), '/work/here');
    const { store } = await storeWith(configOf([workspace('a', [only])]));
    expect(store.closeTab('t1')).toEqual(['x', 'y']);
    const fresh = store.tab!;
    expect(fresh.id).not.toBe('t1');
    expect(fresh).toMatchObject({ title: null, cwd: '/work/here', layout: { type: 'pane', cwd: '/work/here' } });
    expect(store.state.focusedPaneId).toBe(fresh.activePaneId);
    expect(store.closeTab('nope')).toEqual([]);
  });

  it('a new tab opens where the focused shell was last seen, else in the tab, else in the root', async () => {
    const { store } = await storeWith(configOf([workspace('a', [tab('t1', p('p1'), '/tabdir')])]));
    store.setFocus('p1');
    store.setPaneRuntime('p1', { cwd: '/moved/on' });
    const paneId = store.addTab();
    expect(store.tab?.cwd).toBe('/moved/on');
    expect(store.tab?.layout).toEqual({ type: 'pane', id: paneId, cwd: '/moved/on' });
    expect(store.state.focusedPaneId).toBe(paneId);
    store.selectTab('t1');
    store.forgetPaneRuntime('p1');
    store.addTab();
    expect(store.tab?.cwd).toBe('/tabdir');
  });

  it('renaming to blanks clears the title; a blank workspace name keeps the old one', async () => {
    const { store } = await storeWith(configOf([workspace('a', [tab('t1')])]));
    store.renameTab('t1', '  build  ');
    expect(store.tab?.title).toBe('build');
    store.renameTab('t1', '   ');
    expect(store.tab?.title).toBeNull();
    store.renameWorkspace('a', '  ', ' /new/root ');
    expect(store.ws).toMatchObject({ name: 'a', root: '/new/root' });
    store.renameWorkspace('a', ' Tarn ', '   ');
    expect(store.ws).toMatchObject({ name: 'Tarn', root: '/new/root' });
  });
});

describe('workspaces', () => {
  it('switching and removing move the focus to the new active tab', async () => {
    const b = workspace('b', [{ ...tab('t2', s(p('q1'), p('q2'))), activePaneId: 'q2' }]);
    const { store } = await storeWith(configOf([workspace('a', [tab('t1', p('p1'))]), b]));
    store.selectWorkspace('b');
    expect(store.state.focusedPaneId).toBe('q2');
    store.removeWorkspace('b');
    expect(store.ws?.id).toBe('a');
    expect(store.state.focusedPaneId).toBe('p1');
    const added = store.addWorkspace('new', '/srv/new');
    expect(store.ws).toBe(added);
    expect(store.state.focusedPaneId).toBe(store.paneIdsInActiveTab[0]);
    store.removeWorkspace('a');
    expect(store.ws).toBe(added);
  });
});

describe('canSplit', () => {
  // n splits nested down the first child: n + 1 panes; "side{i}" sits at depth n - i.
  const chain = (n: number): LayoutNode => {
    let node: LayoutNode = p('deep');
    for (let i = 0; i < n; i++) node = s(node, p(`side${i}`));
    return node;
  };

  it.each([
    { what: '8 panes, focus at depth 1', n: 7, focus: 'side6', depth: 1, reason: '单个标签最多 8 个面板' },
    { what: '7 panes, focus at depth 4', n: 6, focus: 'side2', depth: 4, reason: '分屏最多 4 层嵌套' },
    { what: '7 panes, focus at depth 3', n: 6, focus: 'side3', depth: 3, reason: null },
    { what: '2 panes, no focus', n: 1, focus: null, depth: 0, reason: null },
  ])('$what', async ({ n, focus, depth, reason }) => {
    const layout = chain(n);
    const { store } = await storeWith(configOf([workspace('a', [tab('t1', layout)])]));
    store.state.focusedPaneId = focus;
    expect(focus ? pathTo(layout, focus)?.length : 0).toBe(depth);
    expect(store.canSplit()).toEqual(reason === null ? { ok: true } : { ok: false, reason });
  });

  it('refuses without an active tab', () => {
    const store = new Store(async () => fakeBackend(defaultConfig()));
    expect(store.canSplit()).toEqual({ ok: false, reason: '没有活动标签' });
  });
});

describe('dialogs', () => {
  it('clears the request before answering it, and a replaced request is never answered', async () => {
    const store = new Store(async () => fakeBackend(defaultConfig()));
    const first = vi.fn();
    const second = vi.fn(() => expect(store.state.confirm).toBeNull());
    const request = { title: 't', body: 'b', confirmText: 'ok', danger: true };
    store.openConfirm({ ...request, resolve: first });
    store.openConfirm({ ...request, resolve: second });
    store.resolveConfirm(true);
    expect(second).toHaveBeenCalledWith(true);
    expect(first).not.toHaveBeenCalled();
  });
});
