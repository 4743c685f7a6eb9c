// @vitest-environment happy-dom
import '../support/xterm-mocks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { Controller } from '../../../web/src/controller';
import { currentLocale, setLocale, translate } from '../../../web/src/i18n';
import { defaultConfig, defaultSettings, newWorkspace, type LayoutNode, type Workspace } from '../../../web/src/model/config';
import { Store } from '../../../web/src/store';
import { FakeTerminal, sizedMount } from '../support/fake-xterm';
import { fakeBackend, type FakeBackend } from '../support/fake-backend';
import { framesOnFakeTimers, settle } from '../support/frames';

const pane = (id: string, cwd: string | null = null): LayoutNode => ({ type: 'pane', id, cwd });
const hsplit = (a: LayoutNode, b: LayoutNode): LayoutNode => ({ type: 'split', direction: 'horizontal', ratio: 0.5, children: [a, b] });

/** A workspace whose one tab has the given layout, focused on `focus`. */
function workspaceWith(layout: LayoutNode, focus: string): Workspace {
  const ws = newWorkspace('proj', '/home/me/proj');
  const tab = { ...ws.tabs[0], cwd: '/home/me/proj', layout, activePaneId: focus };
  return { ...ws, tabs: [tab], activeTabId: tab.id };
}

let backend: FakeBackend;
let ctrl: Controller;
/** The mounts drawn so far, by pane id; the Controller takes them as it takes the pane view's. */
let mounts: Map<string, HTMLElement>;

/** A Controller over `backend` that finds the mounts `drawMounts` draws. */
function controllerWithMounts(): Controller {
  mounts = new Map();
  const made = new Controller(new Store(async () => backend));
  made.attachMounts((id) => mounts.get(id) ?? null);
  return made;
}

/** Draws a mount for every pane of the active tab, as the pane view does on each render. */
function drawMounts() {
  for (const id of ctrl.store.paneIdsInActiveTab) {
    if (!mounts.has(id)) mounts.set(id, sizedMount(800, 600));
  }
}

async function start(workspaces: Workspace[] = [workspaceWith(pane('p1'), 'p1')]): Promise<void> {
  backend = fakeBackend({ ...defaultConfig(), workspaces, activeWorkspaceId: workspaces[0].id });
  ctrl = controllerWithMounts();
  await ctrl.init();
  ctrl.store.subscribe(drawMounts);
  drawMounts();
}

const toastTexts = () => ctrl.store.listToasts().map((t) => [t.kind, t.text]);
const runtime = (id: string) => ctrl.store.state.paneRuntime.get(id);

beforeEach(() => {
  FakeTerminal.all = [];
  framesOnFakeTimers();
});
afterEach(() => {
  ctrl?.dispose();
  setLocale('en');
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('sessions', () => {
  it('sends one pty_spawn for two mounts, with the settings and the terminal grid', async () => {
    await start();
    await Promise.all([ctrl.mountPane('p1'), ctrl.mountPane('p1')]);
    expect(FakeTerminal.all).toHaveLength(1);
    expect(backend.spawned).toEqual([
      { id: 'p1', shell: null, args: [], cwd: null, theme: 'tarn-dark', cols: 100, rows: 30 },
    ]);
    expect(runtime('p1')).toMatchObject({ exited: false, ready: true, pid: 101, shell: '/bin/bash', cwd: '/home/me', title: 'me' });
    FakeTerminal.all[0].type('ls\r');
    expect(backend.write).toHaveBeenCalledWith('p1', 'ls\r');
  });

  it('starts in the directory asked, else the last seen one, else the layout node\'s', async () => {
    await start([workspaceWith(pane('p1', '/srv/layout'), 'p1')]);
    await ctrl.mountPane('p1');
    await ctrl.restartPane('p1');
    ctrl.store.setPaneRuntime('p1', { cwd: '/srv/seen' });
    await ctrl.restartPane('p1');
    expect(backend.spawned.map((o) => o.cwd)).toEqual(['/srv/layout', '/srv/layout', '/srv/seen']);
    expect(backend.killed).toEqual(['p1', 'p1']);
    expect(FakeTerminal.all[0].cleared).toBe(2);
  });

  it('ends the pane on a failed start and warns about a directory fallback', async () => {
    await start([workspaceWith(hsplit(pane('p1'), pane('p2')), 'p1')]);
    backend.spawn.mockRejectedValueOnce('启动 shell 失败: 找不到程序');
    await ctrl.mountPane('p1');
    expect(runtime('p1')).toMatchObject({ exited: true, ready: false });
    expect(ctrl.sessions.liveSessions.has('p1')).toBe(false);
    backend.spawn.mockResolvedValueOnce({ id: 'p2', pid: 7, shell: 'bash', cwd: '/home/me', cwdFallback: true, requestedCwd: null });
    await ctrl.mountPane('p2');
    expect(toastTexts()).toEqual([
      ['error', translate('toast.shellFail', { err: '启动 shell 失败: 找不到程序' })],
      ['warn', translate('toast.dirFallback', { req: '-', cwd: '/home/me' })],
    ]);
  });

  it('keeps a replaced session\'s late pty:exit from ending the new session', async () => {
    await start();
    await ctrl.mountPane('p1');
    await ctrl.restartPane('p1');
    backend.emitExit('p1'); // the old session's end, after the new one has started
    await settle();
    expect(runtime('p1')).toMatchObject({ exited: false, ready: true });
    expect(ctrl.sessions.liveSessions.has('p1')).toBe(true);

    backend.processes.set('p1', { alive: false });
    backend.emitExit('p1');
    await settle();
    expect(runtime('p1')).toMatchObject({ exited: true, ready: false });
    expect(ctrl.sessions.liveSessions.has('p1')).toBe(false);

    backend.processes.delete('p1');
    await ctrl.mountPane('p1'); // the next mount starts a new session by itself
    expect(backend.spawned).toHaveLength(3);
    expect(runtime('p1')?.exited).toBe(false);
  });

  it('keeps an old session\'s end, asked about before a restart and answered after it, from ending the new session', async () => {
    await start();
    await ctrl.mountPane('p1');
    let answer: (infos: Awaited<ReturnType<FakeBackend['paneProcessInfo']>>) => void = () => {};
    backend.paneProcessInfo.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    backend.emitExit('p1'); // the shell ended by itself; the host is asked whether it has
    await ctrl.restartPane('p1');
    answer([{ id: 'p1', alive: false, cwd: null, cwdName: null, children: 0 }]); // of the old shell
    await settle();
    expect(runtime('p1')).toMatchObject({ exited: false, ready: true });
    expect(ctrl.sessions.liveSessions.has('p1')).toBe(true);
  });

  it('ignores pty:exit while a start is pending, and for panes it has already released', async () => {
    await start();
    let answer: () => void = () => {};
    backend.spawn.mockImplementationOnce(
      (o) => new Promise((resolve) => (answer = () => resolve({ id: o.id, pid: 1, shell: 'bash', cwd: '/x', cwdFallback: false, requestedCwd: null }))),
    );
    const mounting = ctrl.mountPane('p1');
    backend.processes.set('p1', { alive: false });
    backend.emitExit('p1');
    await settle();
    expect(ctrl.sessions.starting.has('p1')).toBe(true);
    answer();
    await mounting;
    expect(runtime('p1')?.exited).toBe(false);
    await ctrl.sessions.killSession('p1');
    ctrl.store.forgetPaneRuntime('p1');
    backend.emitExit('p1');
    await settle();
    expect(runtime('p1')).toBeUndefined();
  });

  it('ends the session of a pane closed while its shell was starting', async () => {
    await start([workspaceWith(hsplit(pane('p1'), pane('p2')), 'p1')]);
    await ctrl.mountPane('p1');
    let answer: () => void = () => {};
    backend.spawn.mockImplementationOnce(
      (o) => new Promise((resolve) => (answer = () => resolve({ id: o.id, pid: 2, shell: 'bash', cwd: '/x', cwdFallback: false, requestedCwd: null }))),
    );
    const mounting = ctrl.mountPane('p2');
    ctrl.store.setFocus('p2');
    await ctrl.closeFocusedPane();
    expect(backend.killed).toEqual([]);
    answer();
    await mounting;
    expect(backend.killed).toEqual(['p2']);
    expect(ctrl.sessions.liveSessions.has('p2')).toBe(false);
  });

  it('makes no terminal and starts no shell for a pane closed since its mount was drawn', async () => {
    await start([workspaceWith(hsplit(pane('p1'), pane('p2')), 'p2')]);
    await ctrl.mountPane('p1');
    await ctrl.mountPane('p2');
    await ctrl.closeFocusedPane();
    const spawns = backend.spawn.mock.calls.length;
    // The mount stays until the next render; the app mounts the panes it drew two frames later.
    await ctrl.mountPane('p2');
    expect(ctrl.pool.has('p2')).toBe(false);
    expect(backend.spawn.mock.calls.length).toBe(spawns);
  });

  it('sends pty_kill on close only while the pane counts as live', async () => {
    await start([workspaceWith(hsplit(pane('p1'), pane('p2')), 'p1')]);
    await ctrl.mountPane('p1');
    await ctrl.mountPane('p2');
    backend.processes.set('p1', { alive: false });
    backend.emitExit('p1');
    await settle();
    await ctrl.sessions.refreshPaneTitles(); // p2 found ended by the heartbeat stays live
    backend.processes.set('p2', { alive: false });
    await ctrl.sessions.refreshPaneTitles();
    expect(runtime('p2')?.exited).toBe(true);
    await ctrl.sessions.killSession('p1');
    await ctrl.sessions.killSession('p2');
    expect(backend.killed).toEqual(['p2']);
  });

  it('follows the system scheme for "system": in new sessions and at once in every terminal', async () => {
    let dark = true;
    const listeners: (() => void)[] = [];
    vi.stubGlobal('matchMedia', (query: string) => ({
      media: query,
      get matches() {
        return dark;
      },
      addEventListener: (_type: string, fn: () => void) => listeners.push(fn),
      removeEventListener: () => {},
    }));
    const ws = workspaceWith(hsplit(pane('p1'), pane('p2')), 'p1');
    backend = fakeBackend({ ...defaultConfig(), settings: { ...defaultConfig().settings, theme: 'system' }, workspaces: [ws], activeWorkspaceId: ws.id });
    ctrl = controllerWithMounts();
    await ctrl.init();
    drawMounts();
    await ctrl.mountPane('p1');
    dark = false;
    listeners.forEach((fn) => fn());
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(FakeTerminal.all[0].options.theme?.background).toBe('#f4f3ee');
    await ctrl.mountPane('p2');
    expect(backend.spawned.map((o) => o.theme)).toEqual(['system:dark', 'system:light']);
  });

  it('reports a recovered configuration once, naming the backup file', async () => {
    const ws = workspaceWith(pane('p1'), 'p1');
    backend = fakeBackend({ ...defaultConfig(), workspaces: [ws], activeWorkspaceId: ws.id });
    backend.loadResult = { ...backend.loadResult, recovered: true, recoverReason: 'bad json', backupPath: '/home/me/.config/tarnwick.json.corrupt-1' };
    ctrl = new Controller(new Store(async () => backend));
    await ctrl.init();
    expect(toastTexts()).toEqual([
      ['warn', translate('toast.configCorruptBackup', { reason: 'bad json', file: 'tarnwick.json.corrupt-1' })],
    ]);
  });
});

describe('heartbeat', () => {
  it('marks an ended shell, follows a directory, and leaves a program\'s title alone', async () => {
    vi.useFakeTimers();
    await start([workspaceWith(hsplit(pane('p1'), pane('p2')), 'p1')]);
    const mounting = Promise.all([ctrl.mountPane('p1'), ctrl.mountPane('p2')]);
    await vi.advanceTimersByTimeAsync(1);
    await mounting;
    backend.processes.set('p1', { cwd: '/home/me/src', cwdName: 'src' });
    backend.processes.set('p2', { alive: false });
    const notified = vi.fn();
    ctrl.store.subscribe(notified);
    await vi.advanceTimersByTimeAsync(2500);
    expect(runtime('p1')).toMatchObject({ cwd: '/home/me/src', title: 'src' });
    expect(runtime('p2')).toMatchObject({ exited: true, ready: false });
    expect(ctrl.sessions.liveSessions.has('p2')).toBe(true);
    expect(notified).toHaveBeenCalled();

    FakeTerminal.all[0].setTitle('vim notes.txt');
    backend.processes.set('p1', { cwd: '/etc', cwdName: 'etc' });
    await vi.advanceTimersByTimeAsync(2500);
    expect(runtime('p1')).toMatchObject({ cwd: '/etc', title: 'vim notes.txt', titleAuto: false });
  });

  it('skips a tick while the previous poll is still unanswered', async () => {
    vi.useFakeTimers();
    await start();
    const mounting = ctrl.mountPane('p1');
    await vi.advanceTimersByTimeAsync(1);
    await mounting;
    backend.paneProcessInfo.mockClear();
    let answer: () => void = () => {};
    backend.paneProcessInfo.mockImplementationOnce((ids) => new Promise((r) => (answer = () => r(ids.map((id) => ({ id, alive: true, cwd: '/a', cwdName: 'a', children: 0 }))))));
    await vi.advanceTimersByTimeAsync(2500);
    await vi.advanceTimersByTimeAsync(2500);
    expect(backend.paneProcessInfo).toHaveBeenCalledTimes(1);
    answer();
    await vi.advanceTimersByTimeAsync(2500);
    expect(backend.paneProcessInfo).toHaveBeenCalledTimes(2);
    expect(runtime('p1')?.cwd).toBe('/a');
  });
});

describe('split limits', () => {
  const chain = (ids: string[]): LayoutNode =>
    ids.length === 1 ? pane(ids[0]) : hsplit(pane(ids[0]), chain(ids.slice(1)));
  const balanced = (ids: string[]): LayoutNode =>
    ids.length === 1 ? pane(ids[0]) : hsplit(balanced(ids.slice(0, ids.length / 2)), balanced(ids.slice(ids.length / 2)));

  it.each([
    ['8 panes', balanced(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']), 'a', '单个标签最多 8 个面板'],
    ['depth 4', chain(['a', 'b', 'c', 'd', 'e']), 'e', '分屏最多 4 层嵌套'],
  ])('refuses at %s with the fixed text and starts nothing', async (_name, layout, focus, reason) => {
    await start([workspaceWith(layout, focus)]);
    const before = ctrl.store.tab?.layout;
    await ctrl.split('horizontal');
    expect(toastTexts()).toEqual([['warn', reason]]);
    expect(ctrl.store.tab?.layout).toBe(before);
    expect(backend.spawn).not.toHaveBeenCalled();
  });

  it('splits beside the focused pane and starts the new shell where the old one stands', async () => {
    await start([workspaceWith(chain(['a', 'b', 'c', 'd']), 'd')]);
    ctrl.store.setPaneRuntime('d', { cwd: '/home/me/deep' });
    await ctrl.split('vertical');
    const newId = ctrl.store.state.focusedPaneId as string;
    expect(ctrl.store.paneIdsInActiveTab).toEqual(['a', 'b', 'c', 'd', newId]);
    expect(ctrl.store.tab?.activePaneId).toBe(newId);
    expect(backend.spawned).toEqual([expect.objectContaining({ id: newId, cwd: '/home/me/deep' })]);
  });
});

describe('closing', () => {
  it('asks before closing a pane whose shell runs a child; no leaves everything as it was', async () => {
    await start([workspaceWith(hsplit(pane('p1'), pane('p2')), 'p1')]);
    await ctrl.mountPane('p1');
    await ctrl.mountPane('p2');
    backend.processes.set('p1', { children: 1 });
    const layout = ctrl.store.tab?.layout;

    let closing = ctrl.closeFocusedPane();
    await settle();
    expect(ctrl.store.state.confirm).toMatchObject({ title: translate('confirm.closePaneTitle'), danger: true });
    ctrl.store.resolveConfirm(false);
    await closing;
    expect(ctrl.store.tab?.layout).toBe(layout);
    expect(backend.killed).toEqual([]);

    closing = ctrl.closeFocusedPane();
    await settle();
    ctrl.store.resolveConfirm(true);
    await closing;
    expect(ctrl.store.paneIdsInActiveTab).toEqual(['p2']);
    expect(ctrl.store.state.focusedPaneId).toBe('p2');
    expect(backend.killed).toEqual(['p1']);
    expect(ctrl.pool.has('p1')).toBe(false);
    expect(runtime('p1')).toBeUndefined();
  });

  it.each([
    { busy: ['p3'], n: 1 },
    { busy: ['p1', 'p3'], n: 2 },
  ])('asks once, with {n} = $n, when closing a tab with busy panes $busy, then releases them all', async ({ busy, n }) => {
    const ws = workspaceWith(hsplit(pane('p1'), hsplit(pane('p2'), pane('p3'))), 'p1');
    await start([ws]);
    for (const id of ['p1', 'p2', 'p3']) await ctrl.mountPane(id);
    for (const id of busy) backend.processes.set(id, { children: 2 });
    const closing = ctrl.closeTab(ws.tabs[0].id);
    await settle();
    expect(backend.killed).toEqual([]);
    expect(ctrl.store.state.confirm?.body).toBe(translate('confirm.closeTabBody', { n }));
    ctrl.store.resolveConfirm(true);
    await closing;
    expect(ctrl.store.state.confirm).toBeNull();
    expect(backend.killed).toEqual(['p1', 'p2', 'p3']);
    // the last tab is replaced by a fresh one whose shell starts in the closed tab's directory
    const fresh = ctrl.store.paneIdsInActiveTab;
    expect(fresh).toHaveLength(1);
    expect(backend.spawned.at(-1)).toMatchObject({ id: fresh[0], cwd: '/home/me/proj' });
  });

  it('refuses to delete the only workspace and deletes another without asking about tasks', async () => {
    const first = workspaceWith(pane('p1'), 'p1');
    const second = { ...workspaceWith(pane('q1'), 'q1'), name: 'other' };
    await start([first]);
    await ctrl.removeWorkspaceInteractive(first.id);
    expect(toastTexts()).toEqual([['warn', translate('toast.keepOneWs')]]);

    await start([first, second]);
    await ctrl.mountPane('p1');
    backend.processes.set('p1', { children: 3 });
    backend.paneProcessInfo.mockClear();
    const removing = ctrl.removeWorkspaceInteractive(first.id);
    await settle();
    expect(ctrl.store.state.confirm?.title).toBe(translate('confirm.deleteWsTitle', { name: 'proj' }));
    ctrl.store.resolveConfirm(true);
    await removing;
    expect(backend.killed).toEqual(['p1']);
    expect(backend.paneProcessInfo).not.toHaveBeenCalledWith(['p1']);
    expect(ctrl.store.ws?.id).toBe(second.id);
  });
});

describe('workspaces and clipboard', () => {
  it('names a new workspace after its directory and warns when it is missing', async () => {
    await start();
    backend.pathExists.mockResolvedValueOnce(false);
    const adding = ctrl.addWorkspaceInteractive();
    await settle();
    expect(ctrl.store.state.prompt).toMatchObject({ secondValue: '/home/me', pickDirectory: true });
    ctrl.store.resolvePrompt({ value: '  ', second: ' /srv/new-proj/ ' });
    await adding;
    expect(ctrl.store.ws).toMatchObject({ name: 'new-proj', root: '/srv/new-proj/' });
    expect(toastTexts()).toEqual([['warn', translate('toast.dirMissingWs', { root: '/srv/new-proj/' })]]);
    expect(backend.spawned.at(-1)?.cwd).toBe('/srv/new-proj/');
  });

  it('reads a leading ~ of a typed folder as the home folder, in the new and the edit dialog', async () => {
    await start();
    const adding = ctrl.addWorkspaceInteractive();
    await settle();
    ctrl.store.resolvePrompt({ value: '', second: ' ~/src/proj ' });
    await adding;
    expect(ctrl.store.ws).toMatchObject({ name: 'proj', root: '/home/me/src/proj' });
    expect(backend.pathExists).toHaveBeenLastCalledWith('/home/me/src/proj');
    expect(backend.spawned.at(-1)?.cwd).toBe('/home/me/src/proj');
    expect(toastTexts()).toEqual([['success', translate('toast.wsCreated', { name: 'proj' })]]);
    for (const [typed, root] of [
      ['~', '/home/me'],
      ['~other/x', '~other/x'],
      ['src/~/x', 'src/~/x'],
    ]) {
      const editing = ctrl.editWorkspaceInteractive(ctrl.store.ws?.id ?? '');
      ctrl.store.resolvePrompt({ value: '', second: typed });
      await editing;
      expect(ctrl.store.ws?.root).toBe(root);
    }
  });

  it('copies through the browser clipboard when the plug-in fails, and reports a failed read', async () => {
    await start();
    await ctrl.mountPane('p1');
    const writeText = vi.fn(async () => {});
    const readText = vi.fn(async () => {
      throw new Error('denied');
    });
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText, readText } });
    await ctrl.copySelection();
    expect(toastTexts()).toEqual([['info', translate('toast.noSelection')]]);
    expect(writeText).not.toHaveBeenCalled();
    FakeTerminal.all[0].selection = 'héllo';
    await ctrl.copySelection();
    expect(writeText).toHaveBeenCalledWith('héllo');
    expect(FakeTerminal.all[0].selection).toBe('');
    await ctrl.pasteClipboard();
    expect(toastTexts().slice(1)).toEqual([
      ['success', translate('toast.copied', { n: 5 })],
      ['error', translate('toast.clipboardFail')],
    ]);
  });
});

describe('settings', () => {
  it('applies an edit, refits on the next frame for a cell setting, and saves it at once', async () => {
    await start();
    await ctrl.mountPane('p1');
    const refit = vi.spyOn(ctrl.pool, 'refitAll');
    const rendered = vi.fn();
    ctrl.store.subscribe(rendered);
    ctrl.settings.change({ fontSize: 18, locale: 'ja' });
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
    expect(currentLocale()).toBe('ja');
    expect(FakeTerminal.all[0].options.fontSize).toBe(18);
    expect(rendered).toHaveBeenCalled();
    expect(refit).not.toHaveBeenCalled();
    await settle();
    expect(refit).toHaveBeenCalledTimes(1);
    ctrl.settings.change({ scrollback: 5000 });
    expect(toastTexts()).toEqual([['info', translate('toast.scrollbackChanged', { n: 5000 })]]);
    expect(backend.saveConfig).toHaveBeenCalledTimes(2);
  });

  it('resets only once confirmed, to the defaults and the system language, with one save', async () => {
    await start();
    ctrl.store.updateSettings({ theme: 'tarn-light', fontSize: 22 });
    await ctrl.store.flushSave();
    vi.mocked(backend.saveConfig).mockClear();
    let resetting = ctrl.settings.reset();
    ctrl.store.resolveConfirm(false);
    await resetting;
    expect(ctrl.store.settings.fontSize).toBe(22);
    resetting = ctrl.settings.reset();
    expect(ctrl.store.state.confirm).toMatchObject({ title: translate('confirm.resetTitle'), danger: true });
    ctrl.store.resolveConfirm(true);
    await resetting;
    expect(ctrl.store.settings).toEqual(defaultSettings());
    expect(ctrl.store.state.config.workspaces).toHaveLength(1);
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);
    expect(toastTexts()).toEqual([['success', translate('toast.resetDone')]]);
  });

  it('stores a default folder typed with a leading ~ as the folder in the home folder', async () => {
    await start();
    ctrl.settings.change({ defaultCwd: '~/work' });
    expect(ctrl.store.settings.defaultCwd).toBe('/home/me/work');
    expect(vi.mocked(backend.saveConfig).mock.lastCall?.[0].settings.defaultCwd).toBe('/home/me/work');
    ctrl.settings.change({ defaultCwd: '' });
    expect(ctrl.store.settings.defaultCwd).toBe('');
  });

  it('stores a custom shell trimmed and a chosen default folder, each saved at once', async () => {
    await start();
    const picking = ctrl.settings.pickShell();
    ctrl.store.resolvePrompt({ value: '  /opt/fish  ' });
    await picking;
    expect(ctrl.store.settings.defaultShell).toBe('/opt/fish');
    expect(backend.saveConfig).toHaveBeenCalledTimes(1);

    vi.spyOn(ctrl, 'pickDirectory').mockResolvedValueOnce('/srv/work').mockResolvedValueOnce(null);
    const shown: string[] = [];
    await ctrl.settings.pickDefaultCwd((path) => shown.push(path), '/home/me');
    expect([ctrl.store.settings.defaultCwd, shown]).toEqual(['/srv/work', ['/srv/work']]);
    expect(backend.saveConfig).toHaveBeenCalledTimes(2);
    await ctrl.settings.pickDefaultCwd((path) => shown.push(path), '/srv/work');
    expect(shown).toHaveLength(1);
    expect(backend.saveConfig).toHaveBeenCalledTimes(2);
  });
});
