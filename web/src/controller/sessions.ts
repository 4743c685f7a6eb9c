// The life of each pane's shell session: mounting its terminal, starting, restarting and ending
// the session, the input and output paths, and the heartbeat that notices ended shells and
// follows their working directories.
import type { Backend, SpawnOptions } from '../backend/types';
import { baseName, errorText, fileNameOf, ignore } from '../helpers';
import { translate } from '../i18n';
import { Disposables, listen, type Undo } from '../lifecycle';
import { isPane, nodeAt, paneIds, pathTo } from '../model/layout';
import { Store } from '../store';
import { createTerminalPool, type TerminalPool } from '../terminal/terminal-pool';
import { applyChrome, resolveTheme, themeForSpawn } from '../theme';
import { sanitizeTitle } from './titles';

export const HEARTBEAT_MS = 2500;

/** The element a pane's terminal lives in while the pane is drawn, else null. */
export type MountLookup = (paneId: string) => HTMLElement | null;

export class SessionController {
  readonly store: Store;
  /** Panes whose session the page counts as running. */
  readonly liveSessions = new Set<string>();
  /** Panes whose `pty_spawn` has been sent and not yet answered. */
  readonly starting = new Set<string>();
  /** A heartbeat poll is waiting for its answer. */
  titleBusy = false;

  private adapter: Backend | null = null;
  private terminals: TerminalPool | null = null;
  /** The element a drawn pane's terminal lives in; none until the pane view is attached. */
  private mountOf: MountLookup = () => null;
  /** The host-event subscriptions, the colour-scheme listener, the heartbeat and the focus frames. */
  private readonly owned = new Disposables();
  private heartbeat: Undo | null = null;
  // Counts each pane's started sessions, so an answer about an older session is not applied to
  // a newer one that took its place meanwhile.
  private readonly sessionNumber = new Map<string, number>();

  constructor(store: Store = new Store()) {
    this.store = store;
  }

  get backend(): Backend {
    if (!this.adapter) throw new Error('the controller has not been started');
    return this.adapter;
  }

  get pool(): TerminalPool {
    if (!this.terminals) throw new Error('the controller has not been started');
    return this.terminals;
  }

  async init(): Promise<void> {
    const load = await this.store.bootstrap();
    const backend = this.store.backend;
    if (!backend) throw new Error('the store has no back end');
    this.adapter = backend;
    this.terminals = createTerminalPool(backend);
    this.owned.add(await backend.onOutput((id, data) => this.pool.write(id, data)));
    this.owned.add(await backend.onExit((id) => this.onSessionExit(id)));

    if (load.recovered) {
      const reason = load.recoverReason ?? '';
      const text = load.backupPath
        ? translate('toast.configCorruptBackup', { reason, file: fileNameOf(load.backupPath) })
        : translate('toast.configCorrupt', { reason });
      this.store.toast('warn', text);
    }

    this.applyTheme();
    void this.refreshPaneTitles();
    this.startHeartbeat();

    const scheme = typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
    if (scheme) {
      this.owned.add(
        listen(scheme, 'change', () => {
          if (this.store.settings.theme === 'system') this.applyTheme();
        }),
      );
    }
  }

  /** Ends the event subscriptions, the heartbeat, the terminals and the Store's timers. */
  dispose(): void {
    this.owned.dispose();
    this.terminals?.disposeAll();
    this.store.dispose();
  }

  /** Takes the mounts of the panes from the view that draws them. */
  attachMounts(lookup: MountLookup): void {
    this.mountOf = lookup;
  }

  applyTheme(): void {
    const theme = resolveTheme(this.store.settings.theme);
    applyChrome(theme);
    this.pool.applySettings(this.store.settings, theme.terminal);
    this.store.notify();
  }

  async mountPane(paneId: string, cwd?: string | null): Promise<void> {
    const mount = this.mountOf(paneId);
    // A pane closed since its mount was drawn (a tab closed within frames of being opened) keeps
    // its mount until the next render: a terminal made in it now would never be destroyed.
    if (!mount || !this.paneInConfig(paneId)) return;
    if (!this.pool.has(paneId)) {
      const settings = this.store.settings;
      this.pool.create(paneId, mount, {
        settings,
        theme: resolveTheme(settings.theme).terminal,
        onTitle: (raw) => {
          const title = sanitizeTitle(raw);
          if (title) this.store.setPaneRuntime(paneId, { title, titleAuto: false });
        },
        onData: (data) => this.backend.write(paneId, data).catch(ignore),
      });
      this.pool.fitPane(paneId);
    }
    const dir = cwd || this.paneCwd(paneId) || this.layoutCwd(paneId);
    await this.ensureSession(paneId, dir ?? null);
    if (this.store.state.focusedPaneId === paneId) this.owned.frame(() => this.pool.focus(paneId));
  }

  async ensureSession(paneId: string, cwd: string | null): Promise<void> {
    if (this.liveSessions.has(paneId) || this.starting.has(paneId)) return;
    this.starting.add(paneId);
    const settings = this.store.settings;
    const term = this.pool.get(paneId);
    const options: SpawnOptions = {
      id: paneId,
      shell: settings.defaultShell || null,
      args: settings.shellArgs,
      cwd: cwd || settings.defaultCwd || null,
      theme: themeForSpawn(settings.theme),
      cols: term?.cols ?? 80,
      rows: term?.rows ?? 24,
    };
    try {
      const reply = await this.backend.spawn(options);
      if (!this.paneInConfig(paneId)) {
        // Closed while its shell was starting: nothing would ever end this session but the window.
        await this.backend.kill(paneId).catch(ignore);
        return;
      }
      this.liveSessions.add(paneId);
      this.sessionNumber.set(paneId, (this.sessionNumber.get(paneId) ?? 0) + 1);
      this.store.setPaneRuntime(paneId, {
        exited: false,
        ready: true,
        pid: reply.pid ?? null,
        shell: reply.shell,
        cwd: reply.cwd,
        title: baseName(reply.cwd) || null,
        titleAuto: true,
      });
      if (reply.cwdFallback) {
        this.store.toast('warn', translate('toast.dirFallback', { req: reply.requestedCwd ?? '-', cwd: reply.cwd }));
      }
    } catch (err) {
      this.store.setPaneRuntime(paneId, { exited: true, ready: false });
      this.store.toast('error', translate('toast.shellFail', { err: errorText(err) }));
    } finally {
      this.starting.delete(paneId);
    }
  }

  async restartPane(paneId: string): Promise<void> {
    await this.killSession(paneId);
    this.pool.clear(paneId);
    this.store.setPaneRuntime(paneId, { exited: false, ready: false });
    const cwd = this.paneCwd(paneId) || this.store.tab?.cwd || this.store.ws?.root || null;
    await this.ensureSession(paneId, cwd);
    // The restart button or menu item took the keyboard from the terminal, and then went away.
    if (this.store.state.focusedPaneId === paneId) this.pool.focus(paneId);
  }

  async killSession(paneId: string): Promise<void> {
    if (!this.liveSessions.delete(paneId)) return;
    try {
      await this.backend.kill(paneId);
    } catch {
      // the host may have dropped the session already; the pane is released either way
    }
  }

  private paneInConfig(paneId: string): boolean {
    return this.store.state.config.workspaces.some((ws) => ws.tabs.some((tab) => paneIds(tab.layout).includes(paneId)));
  }

  paneCwd(paneId: string): string | null {
    return this.store.state.paneRuntime.get(paneId)?.cwd ?? null;
  }

  layoutCwd(paneId: string): string | null {
    const tab = this.store.tab;
    if (!tab) return null;
    const path = pathTo(tab.layout, paneId);
    const node = path ? nodeAt(tab.layout, path) : null;
    return isPane(node) ? node.cwd : null;
  }

  startHeartbeat(): void {
    if (this.heartbeat !== null) return;
    this.heartbeat = this.owned.interval(() => void this.refreshPaneTitles(), HEARTBEAT_MS);
  }

  async refreshPaneTitles(): Promise<void> {
    if (this.titleBusy) return;
    const ids = [...this.liveSessions];
    if (ids.length === 0) return;
    this.titleBusy = true;
    try {
      const infos = await this.backend.paneProcessInfo(ids);
      for (const info of infos) {
        const runtime = this.store.state.paneRuntime.get(info.id);
        if (!runtime) continue;
        if (!info.alive && !runtime.exited) {
          this.store.setPaneRuntime(info.id, { exited: true, ready: false });
        } else if (info.cwd && info.cwd !== runtime.cwd) {
          const title = runtime.titleAuto ? (info.cwdName ?? runtime.title) : runtime.title;
          this.store.setPaneRuntime(info.id, { cwd: info.cwd, title });
        }
      }
    } catch {
      // the next tick asks again
    } finally {
      this.titleBusy = false;
    }
  }

  /**
   * "pty:exit" names only the pane, so it cannot tell a restarted pane's old session from its new
   * one, and the old session's end can arrive after the new one has started. So an exit counts
   * only for a pane whose session is live and not being started, and only once the host confirms
   * that the pane's shell, as it stands now, is no longer alive.
   */
  private onSessionExit(paneId: string): void {
    if (this.starting.has(paneId) || !this.liveSessions.has(paneId)) return;
    const session = this.sessionNumber.get(paneId);
    this.backend
      .paneProcessInfo([paneId])
      .then(
        (infos) => !infos.some((info) => info.id === paneId && info.alive),
        () => true,
      )
      .then((ended) => {
        if (!ended || this.sessionNumber.get(paneId) !== session || !this.liveSessions.has(paneId)) return;
        this.liveSessions.delete(paneId);
        this.starting.delete(paneId);
        this.store.setPaneRuntime(paneId, { exited: true, ready: false });
      });
  }
}
