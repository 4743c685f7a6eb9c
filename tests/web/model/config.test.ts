import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  activeTab,
  activeWorkspace,
  defaultConfig,
  defaultSettings,
  mapTab,
  mapWorkspace,
  newId,
  newWorkspace,
  normalizeConfig,
  workspaceNameFromRoot,
  type ConfigFile,
  type PaneNode,
  type Tab,
  type Workspace,
} from '../../../web/src/model/config';

function pane(id: string, cwd: string | null = null) {
  return { type: 'pane' as const, id, cwd };
}

function tab(id: string, paneId = `p-${id}`): Tab {
  return { id, title: null, cwd: null, layout: pane(paneId), activePaneId: paneId };
}

function workspace(id: string, tabs: Tab[], activeTabId: string | null = tabs[0]?.id ?? null): Workspace {
  return { id, name: id, root: `/home/${id}`, tabs, activeTabId };
}

function config(workspaces: Workspace[], activeWorkspaceId: string | null = null): ConfigFile {
  return { ...defaultConfig(), workspaces, activeWorkspaceId };
}

afterEach(() => vi.useRealTimers());

describe('ids', () => {
  it('are prefix, base-36 milliseconds and a base-36 counter, distinct within one millisecond', () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    const a = newId('pane');
    const b = newId('pane');
    const stamp = (1_700_000_000_000).toString(36);
    expect(a).toMatch(new RegExp(`^pane-${stamp}-[0-9a-z]+$`));
    expect(b.startsWith(`pane-${stamp}-`)).toBe(true);
    expect(parseInt(b.split('-')[2], 36)).toBe(parseInt(a.split('-')[2], 36) + 1);
  });

  it('a new workspace holds one tab whose single pane stands in the root', () => {
    const ws = newWorkspace('proj', '/srv/proj');
    expect(ws.id).toMatch(/^ws-/);
    expect(ws.tabs).toHaveLength(1);
    const [t] = ws.tabs;
    expect(t.layout).toMatchObject({ type: 'pane', cwd: '/srv/proj' });
    expect(t).toMatchObject({ title: null, cwd: '/srv/proj', activePaneId: (t.layout as PaneNode).id });
    expect(ws.activeTabId).toBe(t.id);
  });
});

describe('normalizeConfig', () => {
  it('fills every missing setting with its default and keeps loaded values whatever they are', () => {
    const out = normalizeConfig({ schemaVersion: 1, workspaces: [] });
    expect(Object.keys(out.settings)).toEqual(Object.keys(defaultSettings()));
    expect(out.settings).toEqual(defaultSettings());

    const kept = normalizeConfig({ settings: { fontSize: 99, cursorStyle: 'weird', extra: 1 } });
    expect(kept.settings.fontSize).toBe(99);
    expect(kept.settings.cursorStyle).toBe('weird');
    expect((kept.settings as unknown as Record<string, unknown>).extra).toBe(1);
    expect(kept.settings.scrollback).toBe(100000);
  });

  it.each([
    ['xx', 'system'],
    ['ZH_tw', 'system'],
    ['zh-hant', 'system'],
    [' en ', ' en '],
    ['zh-Hant', 'zh-Hant'],
    ['', ''],
    ['system', 'system'],
    [null, null],
    [42, 'system'],
  ])('locale %j becomes %j', (loaded, expected) => {
    expect(normalizeConfig({ settings: { locale: loaded } }).settings.locale).toBe(expected);
  });

  it('drops workspaces that are not objects and a workspaces value that is not a list', () => {
    const fromText = normalizeConfig({ workspaces: 'nope', activeWorkspaceId: 'ws-1' });
    expect(fromText.workspaces).toEqual([]);
    expect(fromText.activeWorkspaceId).toBeNull();

    const ws = workspace('ws-1', [tab('t1')]);
    const mixed = normalizeConfig({ workspaces: [null, 3, ws, ['x']] });
    expect(mixed.workspaces).toEqual([ws]);
    expect(mixed.activeWorkspaceId).toBe('ws-1');
  });

  it('gives a workspace without tabs one tab in its root and points it there', () => {
    const out = normalizeConfig({
      workspaces: [{ id: 'w', name: 'w', root: 'D:\\work', tabs: [], activeTabId: 'gone' }],
    });
    const [t] = out.workspaces[0].tabs;
    expect(t.cwd).toBe('D:\\work');
    expect(t.layout).toMatchObject({ type: 'pane', cwd: 'D:\\work' });
    expect(t.activePaneId).toBe((t.layout as PaneNode).id);
    expect(out.workspaces[0].activeTabId).toBe(t.id);
  });

  it('points dangling active ids at the first record and leaves valid ones', () => {
    const loaded = config(
      [workspace('a', [tab('t1'), tab('t2')], 'zz'), workspace('b', [tab('t3'), tab('t4')], 't4')],
      'gone',
    );
    const out = normalizeConfig(loaded);
    expect(out.activeWorkspaceId).toBe('a');
    expect(out.workspaces[0].activeTabId).toBe('t1');
    expect(out.workspaces[1].activeTabId).toBe('t4');
    expect(normalizeConfig({ ...loaded, activeWorkspaceId: 'b' }).activeWorkspaceId).toBe('b');
  });

  it('returns a deep copy and leaves its input alone', () => {
    const loaded = config([workspace('a', [])]);
    const before = JSON.stringify(loaded);
    const out = normalizeConfig(loaded);
    expect(JSON.stringify(loaded)).toBe(before);
    expect(out.window).not.toBe(loaded.window);
    expect(out.window).toEqual(loaded.window);
  });
});

describe('accessors and copy-on-write updates', () => {
  const t1 = tab('t1');
  const t2 = tab('t2');
  const a = workspace('a', [t1, t2], 't2');
  const b = workspace('b', [tab('t3')]);
  const cfg = config([a, b], 'a');

  it('fall back to the first workspace and tab when a pointer names nothing', () => {
    expect(activeWorkspace(cfg)).toBe(a);
    expect(activeWorkspace({ ...cfg, activeWorkspaceId: 'zz' })).toBe(a);
    expect(activeWorkspace(config([]))).toBeNull();
    expect(activeTab(a)).toBe(t2);
    expect(activeTab({ ...a, activeTabId: null })).toBe(t1);
    expect(activeTab({ ...a, tabs: [] })).toBeNull();
    expect(activeTab(null)).toBeNull();
  });

  it('mapTab rebuilds only the path to the changed tab', () => {
    const out = mapTab(cfg, 'a', 't1', (t, ws) => ({ ...t, title: ws.name }));
    expect(out).not.toBe(cfg);
    expect(out.workspaces[0].tabs[0].title).toBe('a');
    expect(out.workspaces[0].tabs[1]).toBe(t2);
    expect(out.workspaces[1]).toBe(b);
    expect(out.settings).toBe(cfg.settings);
    expect(cfg.workspaces[0].tabs[0].title).toBeNull();
  });

  it('an id that names nothing changes nothing', () => {
    expect(mapWorkspace(cfg, 'zz', () => b)).toEqual(cfg);
    expect(mapTab(cfg, 'a', 'zz', () => t1)).toEqual(cfg);
  });
});

describe('workspaceNameFromRoot', () => {
  it.each([
    ['C:\\Users\\me\\proj\\', 'proj'],
    ['/home/me/src', 'src'],
    ['D:/mixed\\path/leaf', 'leaf'],
    ['/', '工作区'],
    ['', '工作区'],
    ['\\\\', '工作区'],
  ])('%j gives %j', (root, name) => {
    expect(workspaceNameFromRoot(root)).toBe(name);
  });
});
