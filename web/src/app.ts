// The root of the page's script: starts the front end, builds the page skeleton and its views,
// wires their callbacks to the Store and the Controller, redraws them from the Store's state at
// most once per animation frame, and owns the context menus, the window guards and the refits.
// Everything it starts (listeners, the keymap, frames) it ends on `dispose`, with its views and
// the Controller.
import { PREVIEW_KIND } from './backend/types';
import { Controller } from './controller';
import { el } from './el';
import { afterTwoFrames } from './frames';
import { applyLocaleSetting, selectLocale, translate } from './i18n';
import { actionKeys, installKeys } from './keymap';
import { Disposables, listen, type Undo } from './lifecycle';
import type { Tab } from './model/config';
import { allPaneIds, layoutSignature, paneIds } from './model/layout';
import { applyChrome, resolveTheme } from './theme';
import { OverlayLayer, type MenuItem } from './views/overlay';
import { PANE_RESIZE_EVENT, PaneView } from './views/panes';
import { SettingsPanel } from './views/settings';
import { Sidebar } from './views/sidebar';
import { paneCount, TabBar, tabTitle } from './views/tabbar';

const WINDOW_RESIZE_FIT_DELAY_MS = 60;
const MIDDLE_BUTTON = 1;

interface Views {
  sidebar: Sidebar;
  tabbar: TabBar;
  panes: PaneView;
  settings: SettingsPanel;
  dialogs: OverlayLayer;
  stageEl: HTMLElement;
  splashEl: HTMLElement;
}

export class FrontEndApp {
  private views: Views | null = null;
  /** The window and document listeners, the keymap, the Store subscription and queued frames. */
  private readonly owned = new Disposables();
  private renderQueued = false;
  private structureKey = '';
  /** The tab switch a click on the tab bar started, until it has mounted and focused the tab. */
  private tabSwitch: Promise<void> | null = null;

  constructor(readonly ctrl: Controller = new Controller()) {}

  private get parts(): Views {
    if (!this.views) throw new Error('the application has not been started');
    return this.views;
  }

  get dialogs(): OverlayLayer {
    return this.parts.dialogs;
  }

  get settingsView(): SettingsPanel {
    return this.parts.settings;
  }

  /** Ends `undo` together with the application. */
  own(undo: Undo): void {
    this.owned.add(undo);
  }

  /** Ends what the application and its views started (listeners, frames, keys), then the Controller. */
  dispose(): void {
    this.owned.dispose();
    if (this.views) {
      const { tabbar, panes, settings, dialogs } = this.views;
      for (const view of [tabbar, panes, settings, dialogs]) view.dispose();
    }
    this.ctrl.dispose();
  }

  async start(): Promise<void> {
    // The start-up's own texts follow the system until the stored language is known.
    selectLocale();
    const root = document.getElementById('app');
    if (!root) throw new Error(translate('app.missingRoot'));
    await this.ctrl.init();
    applyLocaleSetting(this.ctrl.store.settings.locale);

    const views = this.buildViews();
    this.views = views;
    root.replaceChildren(
      el('div', { class: 'shell' }, [el('div', { class: 'shell-body' }, [views.sidebar.root, views.stageEl]), views.tabbar.root]),
      views.dialogs.root,
      views.settings.root,
      views.splashEl,
    );

    const { store } = this.ctrl;
    this.own(store.subscribe(() => this.queueRender()));
    this.own(listen(window, 'resize', () => this.onWindowResize()));
    this.own(listen(window, PANE_RESIZE_EVENT, (e) => this.onPaneResizeEvent(e)));
    // The sidebar opens, closes and narrows on small windows in an animation: the stage has its
    // new width only once that has ended, which a window resize's fit does not wait for.
    this.own(
      listen(views.sidebar.root, 'transitionend', (e) => {
        if (e.target === views.sidebar.root && (e as TransitionEvent).propertyName === 'width') this.fitActivePanes(0);
      }),
    );
    this.own(installKeys(this));
    this.installTerminalGuard();

    this.queueRender();
    await afterTwoFrames();
    await this.ctrl.afterWorkspaceSwitch();
    store.hideSplash();
    this.queueRender();

    const save = () => void store.saveNow();
    this.own(listen(window, 'pagehide', save));
    this.own(
      listen(document, 'visibilitychange', () => {
        if (document.visibilityState === 'hidden') save();
      }),
    );
    if (this.ctrl.backend.kind === PREVIEW_KIND) store.toast('info', translate('app.mockBanner'));
  }

  private buildViews(): Views {
    const { ctrl } = this;
    const { store } = ctrl;
    const focusTerminal = (id: string | null) => {
      if (id) ctrl.pool.focus(id);
    };

    const sidebar = new Sidebar({
      onSelect: (id) => void ctrl.selectWorkspace(id),
      onAdd: () => void ctrl.addWorkspaceInteractive(),
      onEdit: (id) => void ctrl.editWorkspaceInteractive(id),
      onRemove: (id) => void ctrl.removeWorkspaceInteractive(id),
    });
    const tabbar = new TabBar({
      onSelectTab: (id) => this.selectTabFromBar(id),
      onCloseTab: (id) => void ctrl.closeTab(id),
      onBeginRename: (id) => this.beginRename(id),
      onRenameTab: (id, text) => {
        store.renameTab(id, text);
        store.setEditing(null);
        // The keys go back to the terminal once the field is gone, unless they went elsewhere.
        this.owned.frame(() => {
          const active = document.activeElement;
          if (active === null || active === document.body || active.classList.contains('tab-rename')) {
            focusTerminal(store.state.focusedPaneId);
          }
        });
      },
      onAddTab: () => void ctrl.addTab(),
      onSplit: (direction) => void ctrl.split(direction),
      onSettings: () => store.toggleSettings(),
      onToggleSidebar: () => store.toggleSidebar(),
      onWorkspaceMenu: (x, y) => this.showWorkspaceMenu(x, y),
    });
    const panes = new PaneView({
      onFocus: (id) => {
        store.setFocus(id);
        // After the press: a press on the pane's header would otherwise take the focus back.
        this.owned.frame(() => ctrl.pool.focus(id));
      },
      onRestart: (id) => void ctrl.restartPane(id),
      onClosePane: (id) => {
        store.setFocus(id);
        void ctrl.closeFocusedPane();
      },
      onSplit: (direction) => void ctrl.split(direction),
      onCopy: () => void ctrl.copySelection(),
      onPaste: () => void ctrl.pasteClipboard(),
      onRatio: (path, ratio) => {
        ctrl.setRatio(path, ratio);
        void store.flushSave();
      },
      onContextMenu: (id, x, y) => this.showPaneMenu(id, x, y),
    });
    ctrl.attachMounts((id) => panes.mountFor(id));
    const settings = new SettingsPanel({
      onChange: (partial) => ctrl.settings.change(partial),
      onClose: () => {
        store.toggleSettings(false);
        focusTerminal(store.state.focusedPaneId);
      },
      onResetConfig: () => void ctrl.settings.reset(),
      onPickShell: () => void ctrl.settings.pickShell(),
      onPickDirectory: (set, current) => void ctrl.settings.pickDefaultCwd(set, current),
      onOpenConfigFile: () => void ctrl.openConfigFile(),
      onOpenHomepage: () => void ctrl.openHomepage(),
    });
    const dialogs = new OverlayLayer({
      onConfirmResult: (confirmed) => store.resolveConfirm(confirmed),
      onPromptResult: (result) => store.resolvePrompt(result),
      onPickDirectory: (set, current) =>
        void ctrl.pickDirectory(current).then((path) => {
          if (path !== null) set(path);
        }),
    });

    const stageEl = el('main', { class: 'stage', id: 'stage' });
    const splashEl = el('div', { class: 'splash', id: 'splash' }, [
      el('div', { class: 'splash-mark' }, ['塔']),
      el('div', { class: 'splash-text' }, [translate('app.nameFull')]),
      el('div', { class: 'splash-sub' }, [translate('app.preparing')]),
    ]);
    return { sidebar, tabbar, panes, settings, dialogs, stageEl, splashEl };
  }

  /** A click on a tab; the tab already shown needs nothing, and its terminal keeps its state. */
  private selectTabFromBar(tabId: string): void {
    if (this.ctrl.store.tab?.id === tabId) return;
    const switching = this.ctrl.selectTab(tabId);
    this.tabSwitch = switching;
    void switching.finally(() => {
      if (this.tabSwitch === switching) this.tabSwitch = null;
    });
  }

  /**
   * The double click that starts a rename also clicked the tab: when that click switched tabs,
   * the switch ends by focusing the new tab's terminal, which would take the focus from the rename
   * field and settle it at once. So the field is opened once the switch is done.
   */
  private beginRename(tabId: string): void {
    const { store } = this.ctrl;
    const begin = () => {
      if (store.ws?.tabs.some((t) => t.id === tabId)) store.setEditing('tab', tabId);
    };
    if (this.tabSwitch) void this.tabSwitch.then(afterTwoFrames).then(begin);
    else begin();
  }

  /** Asks for a render; every request until the next animation frame is served by that one. */
  queueRender(): void {
    if (this.renderQueued) return;
    this.renderQueued = true;
    this.owned.frame(() => {
      this.renderQueued = false;
      this.render();
    });
  }

  render(): void {
    const views = this.parts;
    const { store } = this.ctrl;
    const { state } = store;
    const { workspaces } = state.config;
    const ws = store.ws;
    const tab = store.tab;

    // Ratios are not part of the key: moving a splitter never rebuilds the pane tree.
    const key = ws && tab ? `${ws.id}|${tab.id}|${layoutSignature(tab.layout)}` : 'empty';
    const rebuild = key !== this.structureKey;
    this.structureKey = key;

    const paneCounts = new Map(workspaces.map((w) => [w.id, w.tabs.reduce((n, t) => n + paneCount(t.layout), 0)]));
    views.sidebar.render({ workspaces, activeId: ws?.id ?? null, open: state.sidebarOpen, paneCounts });
    views.panes.prune(allPaneIds(workspaces));
    views.tabbar.render({
      ws,
      tab,
      titleFor: (t, i) => this.tabTitle(t, i),
      editingTabId: state.editing?.kind === 'tab' ? state.editing.id : null,
    });

    if (!ws || !tab) {
      views.stageEl.replaceChildren(el('div', { class: 'stage-empty' }, [translate('app.noTabs')]));
    } else {
      const context = { focusedPaneId: state.focusedPaneId, runtime: state.paneRuntime, tab, workspaceRoot: ws.root ?? '' };
      if (rebuild) {
        views.stageEl.replaceChildren(views.panes.render(context));
        void this.mountPanes(paneIds(tab.layout));
      } else {
        views.panes.updateState(context);
      }
    }

    views.settings.render({
      settings: store.settings,
      shells: state.shells,
      configPath: state.configPath,
      open: state.settingsOpen,
    });
    views.dialogs.renderToasts(store.listToasts());
    views.dialogs.renderConfirm(state.confirm);
    views.dialogs.renderPrompt(state.prompt);

    if (!(state.loaded && state.splashVisible)) views.splashEl.setAttribute('data-hidden', 'true');
    applyChrome(resolveTheme(store.settings.theme));
  }

  /** Gives the panes of a freshly drawn tree their terminals, once the tree has been laid out. */
  private async mountPanes(ids: readonly string[]): Promise<void> {
    const { ctrl } = this;
    await afterTwoFrames();
    for (const id of ids) {
      await ctrl.mountPane(id);
      ctrl.pool.fitPane(id);
    }
    const focused = ctrl.store.state.focusedPaneId;
    if (focused) ctrl.pool.focus(focused);
  }

  /** The tab bar's label rule, with the panes' runtime records of this moment. */
  tabTitle(tab: Tab, index: number): string {
    return tabTitle(tab, index, this.ctrl.store.state.paneRuntime);
  }

  showPaneMenu(paneId: string, x: number, y: number): void {
    const { ctrl } = this;
    const items: MenuItem[] = [];
    if (ctrl.store.state.paneRuntime.get(paneId)?.exited) {
      items.push({ label: translate('menu.restart'), run: () => void ctrl.restartPane(paneId) });
    }
    items.push(
      { label: translate('menu.splitRight'), hint: actionKeys('split-horizontal'), run: () => void ctrl.split('horizontal') },
      { label: translate('menu.splitDown'), hint: actionKeys('split-vertical'), run: () => void ctrl.split('vertical') },
      { label: translate('menu.copy'), hint: actionKeys('copy'), run: () => void ctrl.copySelection() },
      { label: translate('menu.paste'), hint: actionKeys('paste'), run: () => void ctrl.pasteClipboard() },
      { label: translate('menu.selectAll'), hint: actionKeys('select-all'), run: () => ctrl.selectAll() },
      { label: translate('menu.clear'), run: () => ctrl.pool.clear(paneId) },
      { label: '-' },
      { label: translate('menu.closePane'), hint: actionKeys('close-pane'), danger: true, run: () => void ctrl.closeFocusedPane() },
    );
    this.dialogs.showMenu(x, y, items);
  }

  showWorkspaceMenu(x: number, y: number): void {
    const { ctrl } = this;
    const ws = ctrl.store.ws;
    if (!ws) return;
    this.dialogs.showMenu(x, y, [
      { label: translate('menu.newWorkspace'), run: () => void ctrl.addWorkspaceInteractive() },
      { label: translate('menu.editWorkspace'), run: () => void ctrl.editWorkspaceInteractive(ws.id) },
      { label: translate('menu.newTab'), hint: actionKeys('new-tab'), run: () => void ctrl.addTab() },
      { label: '-' },
      {
        label: translate('menu.deleteWorkspace'),
        danger: true,
        disabled: ctrl.store.state.config.workspaces.length <= 1,
        run: () => void ctrl.removeWorkspaceInteractive(ws.id),
      },
    ]);
  }

  onWindowResize(): void {
    this.fitActivePanes(WINDOW_RESIZE_FIT_DELAY_MS);
  }

  private fitActivePanes(delayMs: number): void {
    for (const id of this.ctrl.store.paneIdsInActiveTab) this.ctrl.pool.scheduleFit(id, delayMs);
  }

  onPaneResizeEvent(event: Event): void {
    const id = (event as CustomEvent<{ id?: unknown } | null>).detail?.id;
    if (typeof id === 'string') this.ctrl.pool.scheduleFit(id, 0);
  }

  /** Keeps drops, the browser's own menus and middle-click pastes away from the page. */
  installTerminalGuard(): void {
    const cancel = (e: Event) => e.preventDefault();
    this.own(listen(window, 'dragover', cancel));
    this.own(listen(window, 'drop', cancel));
    this.own(
      listen(window, 'contextmenu', (e) => {
        if (!closest(e.target, '.stage')) e.preventDefault();
      }),
    );
    const middleInPane = (e: MouseEvent) => e.button === MIDDLE_BUTTON && closest(e.target, '.pane') !== null;
    // On release of the middle button the web view pastes a selection of its own into the focused terminal.
    this.own(
      listen(
        window,
        'mouseup',
        (e) => {
          if (middleInPane(e)) e.preventDefault();
        },
        true,
      ),
    );
    this.own(
      listen(window, 'auxclick', (e) => {
        if (!middleInPane(e)) return;
        e.preventDefault();
        void this.ctrl.pasteClipboard();
      }),
    );
  }
}

function closest(target: EventTarget | null, selector: string): Element | null {
  return target instanceof Element ? target.closest(selector) : null;
}

/** What the page shows in place of the interface when its start fails. */
export function showBootFailure(failure: unknown): void {
  const text = failure instanceof Error ? `${failure.message}\n${failure.stack ?? ''}` : String(failure);
  const block = el('pre', { style: 'padding:24px;color:#d2604f;font:12px/1.6 monospace;white-space:pre-wrap;margin:0' }, [
    `塔维启动失败\n\n${text}`,
  ]);
  (document.getElementById('app') ?? document.body).replaceChildren(block);
  console.error('[tarnwick]', failure);
}

export interface DebugHandle {
  app: FrontEndApp;
  /** Whether the configuration has been loaded. */
  ready(): boolean;
}

declare global {
  interface Window {
    __tarnwick?: DebugHandle;
  }
}

/** Starts the page once, logs later failures and sets the debug handle. */
export function boot(app: FrontEndApp = new FrontEndApp()): FrontEndApp {
  app.start().catch(showBootFailure);
  app.own(listen(window, 'error', (e) => console.error('[tarnwick]', e.error ?? e.message)));
  app.own(listen(window, 'unhandledrejection', (e) => console.error('[tarnwick] unhandled rejection', e.reason)));
  window.__tarnwick = { app, ready: () => app.ctrl.store.state.loaded };
  return app;
}
