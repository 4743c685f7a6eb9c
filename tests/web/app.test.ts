// @vitest-environment happy-dom
import './support/xterm-mocks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { boot, FrontEndApp } from '../../web/src/app';
import type { BackendKind } from '../../web/src/backend/types';
import { Controller } from '../../web/src/controller';
import { setLocale, translate } from '../../web/src/i18n';
import { defaultConfig, newWorkspace, type LayoutNode, type Workspace } from '../../web/src/model/config';
import { Store } from '../../web/src/store';
import { fakeBackend, type FakeBackend } from './support/fake-backend';
import { FakeFitAddon, FakeTerminal } from './support/fake-xterm';
import { framesOnFakeTimers, settle } from './support/frames';

const pane = (id: string): LayoutNode => ({ type: 'pane', id, cwd: null });
const hsplit = (a: LayoutNode, b: LayoutNode): LayoutNode => ({ type: 'split', direction: 'horizontal', ratio: 0.5, children: [a, b] });

function workspaceWith(layout: LayoutNode, name = 'proj'): Workspace {
  const ws = newWorkspace(name, `/home/me/${name}`);
  const tab = { ...ws.tabs[0], cwd: `/home/me/${name}`, layout, activePaneId: null };
  return { ...ws, tabs: [tab], activeTabId: tab.id };
}

let backend: FakeBackend;
/** Every application a test made; each is disposed after its test. */
const apps: FrontEndApp[] = [];

function appWith(workspaces: Workspace[] = [workspaceWith(pane('p1'))], kind: BackendKind = 'host'): FrontEndApp {
  backend = fakeBackend({ ...defaultConfig(), workspaces, activeWorkspaceId: workspaces[0]?.id ?? null });
  backend.kind = kind;
  const app = new FrontEndApp(new Controller(new Store(async () => backend)));
  apps.push(app);
  return app;
}

async function started(...args: Parameters<typeof appWith>): Promise<FrontEndApp> {
  const app = appWith(...args);
  await app.start();
  await settle();
  return app;
}

const stage = () => document.getElementById('stage') as HTMLElement;
const menuLabels = () => [...document.querySelectorAll('.menu > *')].map((n) => (n.classList.contains('menu-sep') ? '-' : n.querySelector('.menu-label')?.textContent));

beforeEach(() => {
  FakeTerminal.all = [];
  FakeFitAddon.proposal = { cols: 100, rows: 30 };
  setLocale('en');
  document.body.innerHTML = '<div id="app"></div>';
  framesOnFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  for (const app of apps.splice(0)) app.dispose();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('boot', () => {
  it('shows the failure page with the error and no skeleton when the shell list fails', async () => {
    const app = appWith();
    vi.mocked(backend.listShells).mockRejectedValueOnce('列出 shell 失败: boom');
    boot(app);
    await settle();
    const block = document.querySelector('#app > pre');
    expect(block?.textContent).toBe('塔维启动失败\n\n列出 shell 失败: boom');
    expect(document.querySelector('.shell')).toBeNull();
  });

  it('fails with the missing-root text when the page has no #app element', async () => {
    document.body.innerHTML = '';
    boot(appWith());
    await settle();
    expect(document.body.querySelector('pre')?.textContent).toMatch(new RegExp(`^塔维启动失败\\n\\n${translate('app.missingRoot')}\\n`));
  });

  it('reports ready through the debug handle only once the configuration is loaded', async () => {
    const app = appWith();
    let release = () => {};
    const held = backend.loadResult;
    vi.mocked(backend.loadConfig).mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(held))));
    boot(app);
    await settle();
    expect(window.__tarnwick?.app).toBe(app);
    expect(window.__tarnwick?.ready()).toBe(false);
    release();
    await settle();
    expect(window.__tarnwick?.ready()).toBe(true);
  });

  it('builds the skeleton, mounts the panes, hides the splash and announces the preview', async () => {
    await started([workspaceWith(hsplit(pane('p1'), pane('p2')))], 'mock');
    const app = document.getElementById('app') as HTMLElement;
    expect([...app.children].map((c) => c.className)).toEqual(['shell', 'overlay-layer', 'settings', 'splash']);
    expect(document.querySelector('.shell > .shell-body > main.stage#stage')).not.toBeNull();
    expect(document.querySelector('.splash .splash-mark')?.textContent).toBe('塔');
    expect(document.getElementById('splash')?.getAttribute('data-hidden')).toBe('true');
    expect(backend.spawned.map((o) => o.id).sort()).toEqual(['p1', 'p2']);
    expect(document.querySelector('.toast-host')?.textContent).toContain(translate('app.mockBanner'));
  });
});

describe('render', () => {
  it('serves every request of one frame with one render', async () => {
    const app = await started();
    const render = vi.spyOn(app, 'render');
    for (let i = 0; i < 5; i++) app.queueRender();
    app.ctrl.store.notify();
    await settle();
    expect(render).toHaveBeenCalledTimes(1);
  });

  it('rebuilds the pane tree when panes come or go, not when a ratio moves', async () => {
    const app = await started([workspaceWith(hsplit(pane('p1'), pane('p2')))]);
    const tree = stage().firstElementChild;
    app.ctrl.setRatio([], 0.7);
    await settle();
    expect(stage().firstElementChild).toBe(tree);
    await app.ctrl.split('vertical');
    await settle();
    expect(stage().firstElementChild).not.toBe(tree);
    expect(app.ctrl.store.paneIdsInActiveTab).toHaveLength(3);
  });

  it('shows the no-tabs text when the active workspace has no tab', async () => {
    const app = await started();
    app.ctrl.store.mutateConfig((c) => ({ ...c, workspaces: c.workspaces.map((w) => ({ ...w, tabs: [], activeTabId: null })) }));
    await settle();
    expect(stage().querySelector('.stage-empty')?.textContent).toBe(translate('app.noTabs'));
  });

  it('colours the document by the theme setting', async () => {
    const app = await started();
    app.ctrl.store.updateSettings({ theme: 'tarn-light' });
    await settle();
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(document.documentElement.style.getPropertyValue('--void')).toBe('#dedcd5');
  });
});

describe('menus', () => {
  it('offers the restart first only on an exited pane', async () => {
    const app = await started();
    const live = [
      translate('menu.splitRight'),
      translate('menu.splitDown'),
      translate('menu.copy'),
      translate('menu.paste'),
      translate('menu.selectAll'),
      translate('menu.clear'),
      '-',
      translate('menu.closePane'),
    ];
    app.showPaneMenu('p1', 10, 10);
    expect(menuLabels()).toEqual(live);
    app.ctrl.store.setPaneRuntime('p1', { exited: true });
    app.showPaneMenu('p1', 10, 10);
    expect(menuLabels()).toEqual([translate('menu.restart'), ...live]);
    (document.querySelector('.menu-item') as HTMLElement).click();
    await settle();
    expect(backend.spawned).toHaveLength(2);
  });

  it('hints at each item\'s shortcut', async () => {
    const app = await started();
    const hints = () => [...document.querySelectorAll('.menu-item')].map((n) => n.querySelector('kbd')?.textContent ?? null);
    app.showPaneMenu('p1', 10, 10);
    expect(hints()).toEqual(['Ctrl+Shift+D', 'Ctrl+Shift+E', 'Ctrl+Shift+C', 'Ctrl+Shift+V', 'Ctrl+Shift+A', null, 'Ctrl+Shift+W']);
    app.showWorkspaceMenu(10, 10);
    expect(hints()).toEqual([null, null, 'Ctrl+Shift+T', null]);
  });

  it('disables deleting the workspace while it is the only one', async () => {
    const app = await started();
    const deleteItem = () => [...document.querySelectorAll<HTMLButtonElement>('.menu-item')].at(-1);
    app.showWorkspaceMenu(10, 10);
    expect(menuLabels()).toEqual([translate('menu.newWorkspace'), translate('menu.editWorkspace'), translate('menu.newTab'), '-', translate('menu.deleteWorkspace')]);
    expect(deleteItem()?.disabled).toBe(true);
    app.ctrl.store.addWorkspace('second', '/srv');
    app.showWorkspaceMenu(10, 10);
    expect(deleteItem()?.disabled).toBe(false);
  });
});

describe('window', () => {
  const fire = (target: EventTarget, event: Event) => {
    target.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it('cancels drops, keeps the browser menu to the stage and pastes on a middle click in a pane', async () => {
    const app = await started();
    const paste = vi.spyOn(app.ctrl, 'pasteClipboard').mockResolvedValue();
    expect(fire(document.body, new Event('dragover', { bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(document.body, new Event('drop', { bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(document.querySelector('.sidebar') as Element, new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(stage(), new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))).toBe(false);

    const inPane = document.querySelector('[data-term-mount="p1"]') as Element;
    expect(fire(inPane, new MouseEvent('auxclick', { button: 0, bubbles: true, cancelable: true }))).toBe(false);
    expect(fire(document.body, new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true }))).toBe(false);
    expect(paste).not.toHaveBeenCalled();
    expect(fire(inPane, new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true }))).toBe(true);
    expect(paste).toHaveBeenCalledTimes(1);
  });

  it('fits the active tab\'s panes 60 ms after a window resize and a split\'s pane at once', async () => {
    const app = await started([workspaceWith(hsplit(pane('p1'), pane('p2')))]);
    const fit = vi.spyOn(app.ctrl.pool, 'scheduleFit');
    window.dispatchEvent(new Event('resize'));
    expect(fit.mock.calls).toEqual([['p1', 60], ['p2', 60]]);
    fit.mockClear();
    window.dispatchEvent(new CustomEvent('tarnwick:paneresize', { detail: { id: 'p2' } }));
    expect(fit.mock.calls).toEqual([['p2', 0]]);
  });

  it('ends on dispose every listener, key, frame, subscription and terminal it started', async () => {
    const app = await started();
    const term = FakeTerminal.all[0];
    const render = vi.spyOn(app, 'render');
    const fit = vi.spyOn(app.ctrl.pool, 'scheduleFit');
    const paste = vi.spyOn(app.ctrl, 'pasteClipboard').mockResolvedValue();
    const inPane = document.querySelector('[data-term-mount="p1"]') as Element;
    app.ctrl.store.toggleSidebar(); // its render is queued when the application goes
    const saves = vi.mocked(backend.saveConfig).mock.calls.length;
    app.dispose();

    window.dispatchEvent(new Event('resize'));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'b', ctrlKey: true }));
    inPane.dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true }));
    window.dispatchEvent(new Event('pagehide'));
    backend.emitOutput('p1', new Uint8Array([65]));
    await settle();
    expect(render).not.toHaveBeenCalled();
    expect(fit).not.toHaveBeenCalled();
    expect(paste).not.toHaveBeenCalled();
    expect(app.ctrl.store.state.sidebarOpen).toBe(false);
    expect(backend.saveConfig).toHaveBeenCalledTimes(saves);
    expect(term.disposed).toBe(true);
    expect(term.writes).toEqual([]);
  });

  it('saves at once when the page is hidden', async () => {
    await started();
    const saves = vi.mocked(backend.saveConfig).mock.calls.length;
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    expect(backend.saveConfig).toHaveBeenCalledTimes(saves + 1);
    window.dispatchEvent(new Event('pagehide'));
    expect(backend.saveConfig).toHaveBeenCalledTimes(saves + 2);
    delete (document as { visibilityState?: string }).visibilityState;
  });
});
