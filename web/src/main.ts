// Entry of the page: starts the Controller and shows the active tab's panes, each with its
// terminal, in one plain row. Workspaces, tabs, splitters, dialogs and the keymap are drawn by the
// front-end application that grows on this start.
import { afterTwoFrames, Controller } from './controller';
import { el } from './el';
import { applyLocaleSetting, selectLocale, translate } from './i18n';

const ctrl = new Controller();

/** One pane element per pane id, kept across redraws so that its terminal survives them. */
const paneElements = new Map<string, HTMLElement>();

function paneElement(id: string): HTMLElement {
  let pane = paneElements.get(id);
  if (!pane) {
    pane = el('div', { class: 'pane', 'data-pane-id': id }, [
      el('div', { class: 'pane-body' }, [el('div', { class: 'term-mount', 'data-term-mount': id })]),
    ]);
    pane.addEventListener('mousedown', () => {
      ctrl.store.setFocus(id);
      ctrl.pool.focus(id);
    });
    paneElements.set(id, pane);
  }
  return pane;
}

function showBootFailure(err: unknown): void {
  const text = err instanceof Error ? `${err.message}\n${err.stack ?? ''}` : String(err);
  const block = el('pre', {
    style: 'padding:24px;color:#d2604f;font:12px/1.6 monospace;white-space:pre-wrap;margin:0',
  }, [`塔维启动失败\n\n${text}`]);
  (document.getElementById('app') ?? document.body).replaceChildren(block);
  console.error('[tarnwick]', err);
}

async function start(): Promise<void> {
  selectLocale();
  const root = document.getElementById('app');
  if (!root) throw new Error(translate('app.missingRoot'));
  await ctrl.init();
  applyLocaleSetting(ctrl.store.settings.locale);

  const stage = el('main', { class: 'stage', id: 'stage' });
  root.replaceChildren(stage);

  let shown = '';
  const draw = () => {
    const ids = ctrl.store.paneIdsInActiveTab;
    const key = ids.join('|');
    if (key === shown) return;
    shown = key;
    const row = el('div', { class: 'stage-inner split split-h' }, ids.map(paneElement));
    stage.replaceChildren(ids.length ? row : el('div', { class: 'stage-empty' }, [translate('app.noTabs')]));
    void afterTwoFrames().then(() => ctrl.afterWorkspaceSwitch());
  };
  ctrl.store.subscribe(draw);
  draw();

  window.addEventListener('resize', () => {
    for (const id of ctrl.store.paneIdsInActiveTab) ctrl.pool.scheduleFit(id, 60);
  });
  const save = () => void ctrl.store.saveNow();
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') save();
  });
}

start().catch(showBootFailure);
window.addEventListener('error', (e) => console.error('[tarnwick]', e.error ?? e.message));
window.addEventListener('unhandledrejection', (e) => console.error('[tarnwick] unhandled rejection', e.reason));
