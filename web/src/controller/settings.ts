// What the settings view's buttons and fields do: apply an edit, reset the settings to the
// defaults, set a custom shell or a default folder. Each changes the Store, applies what the change
// touches, then saves at once and asks for a render.
import { applyLocaleSetting, translate } from '../i18n';
import type { Disposables } from '../lifecycle';
import { defaultSettings, type Settings } from '../model/config';
import type { Controller } from './operations';

/** Settings whose change alters the terminals' character cell, so every grid is measured again. */
const CELL_SETTINGS: readonly (keyof Settings)[] = ['fontFamily', 'fontSize', 'lineHeight', 'letterSpacing'];

export class SettingsActions {
  /** `owned` holds the frame that refits the terminals after an edit. */
  constructor(
    private readonly ctrl: Controller,
    private readonly owned: Disposables,
  ) {}

  /** One edit from the view, as the settings keys it changes. */
  change(partial: Partial<Settings>): void {
    const { ctrl } = this;
    const { store } = ctrl;
    const before = store.settings;
    const { defaultCwd } = partial;
    store.updateSettings(defaultCwd === undefined ? partial : { ...partial, defaultCwd: ctrl.typedFolder(defaultCwd) });
    const after = store.settings;
    ctrl.applyTheme();
    if (after.locale !== before.locale) applyLocaleSetting(after.locale);
    if (CELL_SETTINGS.some((k) => after[k] !== before[k])) this.owned.frame(() => ctrl.pool.refitAll());
    if (after.scrollback !== before.scrollback) ctrl.applyScrollback(after.scrollback);
    this.saveAndRender();
  }

  /** Asks, then puts every setting back to its default; workspaces, tabs and the window stay. */
  async reset(): Promise<void> {
    const { ctrl } = this;
    const { store } = ctrl;
    if (!(await ctrl.confirmDanger('reset'))) return;
    store.resetSettings();
    applyLocaleSetting(defaultSettings().locale);
    ctrl.applyTheme();
    ctrl.pool.refitAll();
    this.saveAndRender();
    store.toast('success', translate('toast.resetDone'));
  }

  /** Asks for a shell's path; an empty answer means automatic detection. */
  async pickShell(): Promise<void> {
    const { store } = this.ctrl;
    const answer = await this.ctrl.prompt({
      title: translate('prompt.customShellTitle'),
      label: translate('prompt.customShellLabel'),
      value: store.settings.defaultShell,
      placeholder: translate('prompt.customShellPh'),
    });
    if (!answer) return;
    store.updateSettings({ defaultShell: answer.value.trim() });
    this.saveAndRender();
  }

  /** Asks for the default folder starting at `current`; `set` shows the chosen one in the view. */
  async pickDefaultCwd(set: (path: string) => void, current: string): Promise<void> {
    const { store } = this.ctrl;
    const path = await this.ctrl.pickDirectory(current);
    if (path === null) return;
    set(path);
    // The view's setter reports the folder through `change`; this covers a setter that did not.
    if (store.settings.defaultCwd !== path) store.updateSettings({ defaultCwd: path });
    this.saveAndRender();
  }

  /** Sends the settings now (nothing when no change is pending) and has the views redrawn. */
  private saveAndRender(): void {
    void this.ctrl.store.flushSave();
    this.ctrl.store.notify();
  }
}
