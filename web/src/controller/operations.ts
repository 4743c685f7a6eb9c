// The user-level operations on panes, tabs and workspaces, the clipboard, and asking the user
// through the confirmation and prompt dialogs, on top of the panes' sessions.
import { openDirectoryDialog, readClipboardText, writeClipboardText } from '../backend/plugins';
import { PREVIEW_KIND, type Backend } from '../backend/types';
import { afterTwoFrames } from '../frames';
import { baseName, expandHome, ignore } from '../helpers';
import { translate, type MessageKey, type MessageParams } from '../i18n';
import { Disposables } from '../lifecycle';
import { newId, type SplitDirection } from '../model/config';
import {
  neighbour,
  paneIds,
  pathTo,
  pickSuccessor,
  removePane,
  setRatioAt,
  splitPane,
  type FocusDirection,
  type LayoutPath,
} from '../model/layout';
import type { ConfirmRequest, PromptAnswer, PromptRequest, Store } from '../store';
import type { TerminalPool } from '../terminal/terminal-pool';
import { SessionController, type MountLookup } from './sessions';
import { SettingsActions } from './settings';

/** "file:///" and the path with forward slashes and no leading slashes. */
export function fileUrl(path: string): string {
  return 'file:///' + path.replace(/\\/g, '/').replace(/^\/+/, '');
}

/** The questions asked before closing or deleting what cannot come back. */
type DangerQuestion = 'closePane' | 'closeTab' | 'deleteWs' | 'reset';

export class Controller {
  /** The panes' sessions and terminals, which every operation here works on. */
  readonly sessions: SessionController;
  /** What the settings view's fields and buttons do. */
  readonly settings: SettingsActions;
  /** The frames that release a closed pane's terminal and refit the terminals after an edit. */
  private readonly owned = new Disposables();

  constructor(store?: Store) {
    this.sessions = new SessionController(store);
    this.settings = new SettingsActions(this, this.owned);
  }

  get store(): Store {
    return this.sessions.store;
  }

  get pool(): TerminalPool {
    return this.sessions.pool;
  }

  get backend(): Backend {
    return this.sessions.backend;
  }

  /** Loads the configuration and starts the sessions' event paths and heartbeat. */
  init(): Promise<void> {
    return this.sessions.init();
  }

  /** Ends its frames, the event subscriptions, the heartbeat, the terminals and the Store's timers. */
  dispose(): void {
    this.owned.dispose();
    this.sessions.dispose();
  }

  applyTheme(): void {
    this.sessions.applyTheme();
  }

  /** Takes the mounts of the panes from the view that draws them. */
  attachMounts(lookup: MountLookup): void {
    this.sessions.attachMounts(lookup);
  }

  mountPane(paneId: string, cwd?: string | null): Promise<void> {
    return this.sessions.mountPane(paneId, cwd);
  }

  restartPane(paneId: string): Promise<void> {
    return this.sessions.restartPane(paneId);
  }

  async split(direction: SplitDirection): Promise<void> {
    const store = this.store;
    const check = store.canSplit();
    if (!check.ok) {
      store.toast('warn', check.reason);
      return;
    }
    const focused = store.state.focusedPaneId;
    const tab = store.tab;
    if (!focused || !tab) return;
    const cwd = this.sessions.paneCwd(focused) || tab.cwd || store.ws?.root || null;
    const paneId = newId('pane');
    const layout = splitPane(tab.layout, focused, direction, paneId, cwd);
    if (layout === tab.layout) return;
    store.mutateActiveTab((t) => ({ ...t, layout, activePaneId: paneId }));
    store.setFocus(paneId);
    await afterTwoFrames();
    await this.mountPane(paneId);
  }

  async closeFocusedPane(): Promise<void> {
    const store = this.store;
    const paneId = store.state.focusedPaneId;
    const before = store.tab;
    if (!paneId || !before || !store.ws) return;
    if (paneIds(before.layout).length === 1) {
      await this.closeTabAndRelease(before.id);
      return;
    }
    if (await this.paneHasRunningTask(paneId)) {
      if (!(await this.confirmDanger('closePane'))) return;
    }
    const tab = store.tab;
    if (!tab) return;
    const path = pathTo(tab.layout, paneId);
    if (!path) return;
    const layout = removePane(tab.layout, paneId);
    if (!layout) {
      await this.closeTabAndRelease(tab.id);
      return;
    }
    const successor = pickSuccessor(tab.layout, paneId, path);
    store.mutateActiveTab((t) => ({ ...t, layout, activePaneId: successor }));
    store.setFocus(successor);
    await this.sessions.killSession(paneId);
    this.owned.frame(() => {
      this.pool.dispose(paneId);
      store.forgetPaneRuntime(paneId);
    });
    await afterTwoFrames();
    if (successor) {
      this.pool.scheduleFit(successor, 0);
      this.pool.focus(successor);
    }
  }

  closeTab(tabId: string): Promise<void> {
    return this.closeTabAndRelease(tabId);
  }

  async closeTabAndRelease(tabId: string): Promise<void> {
    const store = this.store;
    const tab = store.ws?.tabs.find((t) => t.id === tabId);
    if (!tab) return;
    let busy = 0;
    for (const paneId of paneIds(tab.layout)) {
      if (await this.paneHasRunningTask(paneId)) busy++;
    }
    if (busy > 0) {
      if (!(await this.confirmDanger('closeTab', { n: busy }))) return;
    }
    for (const paneId of store.closeTab(tabId)) await this.releasePane(paneId);
    await afterTwoFrames();
    const focused = store.state.focusedPaneId;
    if (focused) {
      await this.mountPane(focused);
      this.pool.scheduleFit(focused, 0);
    }
  }

  async paneHasRunningTask(paneId: string): Promise<boolean> {
    if (!this.sessions.liveSessions.has(paneId)) return false;
    try {
      const infos = await this.backend.paneProcessInfo([paneId]);
      return (infos.find((info) => info.id === paneId)?.children ?? 0) > 0;
    } catch {
      return false;
    }
  }

  focusDirection(direction: FocusDirection): void {
    const tab = this.store.tab;
    const focused = this.store.state.focusedPaneId;
    if (!tab || !focused) return;
    const target = neighbour(tab.layout, focused, direction);
    if (target && target !== focused) {
      this.store.setFocus(target);
      this.pool.focus(target);
    }
  }

  setRatio(path: LayoutPath, ratio: number): void {
    this.store.mutateActiveTab((t) => ({ ...t, layout: setRatioAt(t.layout, path, ratio) }));
  }

  async addTab(): Promise<void> {
    const paneId = this.store.addTab();
    if (!paneId) return;
    await afterTwoFrames();
    await this.mountPane(paneId);
    this.pool.focus(paneId);
  }

  async selectTab(tabId: string): Promise<void> {
    this.store.selectTab(tabId);
    await this.afterWorkspaceSwitch();
  }

  async selectWorkspace(wsId: string): Promise<void> {
    if (this.store.ws?.id === wsId) return;
    this.store.selectWorkspace(wsId);
    await this.afterWorkspaceSwitch();
  }

  /** Mounts the active tab's panes, the focused one last so that its shell starts last. */
  async afterWorkspaceSwitch(): Promise<void> {
    await afterTwoFrames();
    const tab = this.store.tab;
    const ids = tab ? paneIds(tab.layout) : [];
    const target = this.store.state.focusedPaneId ?? ids[0] ?? null;
    for (const paneId of ids) {
      if (paneId !== target) await this.mountPane(paneId);
    }
    if (target) {
      this.store.setFocus(target);
      await this.mountPane(target);
      this.pool.focus(target);
    }
  }

  async addWorkspaceInteractive(): Promise<void> {
    const answer = await this.prompt({
      title: translate('prompt.newWsTitle'),
      label: translate('prompt.newWsName'),
      value: '',
      placeholder: translate('prompt.newWsNamePh'),
      secondLabel: translate('prompt.newWsDir'),
      secondValue: this.store.state.systemInfo?.homeDir ?? '',
      secondPlaceholder: translate('prompt.newWsDirPh'),
      pickDirectory: true,
    });
    if (!answer) return;
    const dir = this.typedFolder(answer.second ?? '').trim();
    if (dir === '') {
      this.store.toast('warn', translate('toast.needWsDir'));
      return;
    }
    const name = answer.value.trim() || baseName(dir);
    const exists = await this.directoryExists(dir);
    const ws = this.store.addWorkspace(name, dir);
    await this.afterWorkspaceSwitch();
    if (exists === false) this.store.toast('warn', translate('toast.dirMissingWs', { root: dir }));
    else this.store.toast('success', translate('toast.wsCreated', { name: ws.name }));
  }

  /** A folder the user typed, "~" read as the home folder: what is stored and sent is its real path. */
  typedFolder(path: string): string {
    return expandHome(path, this.store.state.systemInfo?.homeDir ?? '');
  }

  async directoryExists(path: string): Promise<boolean | null> {
    if (this.backend.kind === PREVIEW_KIND) return null;
    try {
      return await this.backend.pathExists(path);
    } catch {
      return null;
    }
  }

  async editWorkspaceInteractive(wsId: string): Promise<void> {
    const ws = this.store.state.config.workspaces.find((w) => w.id === wsId);
    if (!ws) return;
    const answer = await this.prompt({
      title: translate('prompt.editWsTitle'),
      label: translate('prompt.newWsName'),
      value: ws.name,
      secondLabel: translate('prompt.newWsDir'),
      secondValue: ws.root,
      pickDirectory: true,
    });
    if (!answer) return;
    const root = this.typedFolder(answer.second ?? ws.root).trim() || ws.root;
    const name = answer.value.trim() || ws.name;
    this.store.renameWorkspace(wsId, name, root);
    this.store.toast('success', translate('toast.wsUpdated'));
  }

  async removeWorkspaceInteractive(wsId: string): Promise<void> {
    const store = this.store;
    const ws = store.state.config.workspaces.find((w) => w.id === wsId);
    if (!ws) return;
    if (store.state.config.workspaces.length === 1) {
      store.toast('warn', translate('toast.keepOneWs'));
      return;
    }
    if (!(await this.confirmDanger('deleteWs', { name: ws.name }))) return;
    const current = store.state.config.workspaces.find((w) => w.id === wsId) ?? ws;
    for (const tab of current.tabs) {
      for (const paneId of paneIds(tab.layout)) await this.releasePane(paneId);
    }
    store.removeWorkspace(wsId);
    await this.afterWorkspaceSwitch();
  }

  applyScrollback(scrollback: number): void {
    this.pool.rebuildForScrollback(scrollback);
    if (this.store.paneIdsInActiveTab.length > 0) {
      this.store.toast('info', translate('toast.scrollbackChanged', { n: scrollback }));
    }
  }

  async copySelection(): Promise<void> {
    const paneId = this.store.state.focusedPaneId;
    if (!paneId) return;
    const text = this.pool.getSelection(paneId);
    if (text === '') {
      this.store.toast('info', translate('toast.noSelection'));
      return;
    }
    try {
      await writeClipboardText(text);
    } catch {
      // a second failure leaves the selection in place and reaches the log of unhandled rejections
      await navigator.clipboard.writeText(text);
    }
    this.pool.clearSelection(paneId);
    this.store.toast('success', translate('toast.copied', { n: text.length }));
  }

  async pasteClipboard(): Promise<void> {
    const paneId = this.store.state.focusedPaneId;
    if (!paneId) return;
    let text: string;
    try {
      text = await readClipboardText();
    } catch {
      try {
        text = await navigator.clipboard.readText();
      } catch {
        this.store.toast('error', translate('toast.clipboardFail'));
        return;
      }
    }
    if (text !== '') {
      this.pool.paste(paneId, text);
      this.pool.focus(paneId);
    }
  }

  selectAll(): void {
    const paneId = this.store.state.focusedPaneId;
    if (paneId) this.pool.selectAll(paneId);
  }

  confirm(request: Omit<ConfirmRequest, 'resolve'>): Promise<boolean> {
    return new Promise((resolve) => this.store.openConfirm({ ...request, resolve }));
  }

  /**
   * Asks before something that cannot be undone, in the danger style: the title, body and confirm
   * text are the catalogue's `confirm.<question>Title`, `Body` and `Ok`, filled from `params`.
   */
  confirmDanger(question: DangerQuestion, params?: MessageParams): Promise<boolean> {
    const text = (part: 'Title' | 'Body' | 'Ok') => {
      const key: MessageKey = `confirm.${question}${part}`;
      return translate(key, params);
    };
    return this.confirm({ title: text('Title'), body: text('Body'), confirmText: text('Ok'), danger: true });
  }

  prompt(request: Omit<PromptRequest, 'resolve'>): Promise<PromptAnswer | null> {
    return new Promise((resolve) => this.store.openPrompt({ ...request, resolve }));
  }

  async pickDirectory(startPath: string): Promise<string | null> {
    if (this.backend.kind !== 'host') return null;
    try {
      return await openDirectoryDialog(startPath);
    } catch {
      return null;
    }
  }

  /** Opens the configuration file; the host opens only web links, so its path is shown instead. */
  async openConfigFile(): Promise<void> {
    const path = this.store.state.configPath;
    if (path === '' || this.backend.kind === PREVIEW_KIND) {
      this.store.toast('info', translate('toast.noConfigFile'));
      return;
    }
    try {
      await this.backend.openUrl(fileUrl(path));
    } catch {
      this.store.toast('info', path);
    }
  }

  async openHomepage(): Promise<void> {
    await this.backend.openHomepage().catch(ignore);
  }

  /** Ends a pane's session and forgets its terminal and runtime record. */
  private async releasePane(paneId: string): Promise<void> {
    await this.sessions.killSession(paneId);
    this.pool.dispose(paneId);
    this.store.forgetPaneRuntime(paneId);
  }
}
