// The full-window settings view: six sections of rows that edit every setting, the shortcut
// list, the configuration file's place with its reset, and the about section. Every edit is
// reported at once as a partial settings record; the application applies and saves it.
import type { ShellEntry } from '../backend/types';
import { el } from '../el';
import { PRODUCT, translate, type MessageKey } from '../i18n';
import { icons, svgIcon } from '../icons';
import { shortcutList } from '../keymap';
import { Disposables, listen, type Undo } from '../lifecycle';
import { SETTING_LIMITS, type NumericSetting, type Settings } from '../model/config';
import { THEMES } from '../theme';
import { keepTabInside } from './common';
import { checkbox, localeSelect, numberInput, row, section, segment, segmented, select, smallButton, textInput } from './controls';

/** What a render draws. */
export interface SettingsContext {
  settings: Settings;
  shells: readonly ShellEntry[];
  /** The configuration file's path from the load reply, or empty. */
  configPath: string;
  /** The Store's `settingsOpen` flag. */
  open: boolean;
}

/** What the settings view reports. */
export interface SettingsCallbacks {
  /** One edit, as the settings keys it changes. */
  onChange(partial: Partial<Settings>): void;
  onClose(): void;
  onPickShell(): void;
  /** Asks for a directory starting at `current`; calls `set` with the chosen path, if any. */
  onPickDirectory(set: (path: string) => void, current: string): void;
  onOpenConfigFile(): void;
  onResetConfig(): void;
  onOpenHomepage(): void;
}

/** The child indexes from `root` down to `node`, or null when `node` is not inside `root`. */
function childPath(root: Element, node: Element): number[] | null {
  const path: number[] = [];
  for (let at: Element = node; at !== root; ) {
    const parent = at.parentElement;
    if (!parent) return null;
    path.unshift(Array.prototype.indexOf.call(parent.children, at));
    at = parent;
  }
  return path;
}

function atChildPath(root: Element, path: readonly number[]): Element | null {
  let at: Element | null = root;
  for (const index of path) at = at?.children[index] ?? null;
  return at;
}

export class SettingsPanel {
  readonly root: HTMLDivElement;
  readonly titleEl: HTMLHeadingElement;
  readonly closeBtn: HTMLButtonElement;
  readonly scrollEl: HTMLDivElement;
  /** The render that waits for the mouse button held in the view to be released. */
  private deferred: SettingsContext | null = null;
  private cancelRelease: Undo | null = null;
  private stopHolding: Undo | null = null;
  /** The text fields' commit timers and the listeners and timer of a held press. */
  private readonly owned = new Disposables();
  /** Whether the last render showed the view, so the one that opens it can take the focus. */
  private shown = false;

  /** Builds the frame, hidden; the sections come with the first render that shows the view. */
  constructor(private readonly callbacks: SettingsCallbacks) {
    this.titleEl = el('h2', { class: 'settings-title' });
    this.closeBtn = el('button', { class: 'icon-btn', type: 'button' }, [svgIcon(icons.close, 14)]);
    this.closeBtn.addEventListener('click', () => callbacks.onClose());
    this.scrollEl = el('div', { class: 'settings-body' });
    this.root = el('div', { class: 'settings', role: 'dialog', 'aria-modal': 'true', 'data-open': 'false', tabindex: '-1' }, [
      el('header', { class: 'settings-head' }, [this.titleEl, this.closeBtn]),
      this.scrollEl,
    ]);
    this.root.addEventListener('pointerdown', () => this.hold(), true);
    // In the capture phase: the number fields keep their key presses to themselves.
    this.root.addEventListener('keydown', (e) => keepTabInside(this.root, e), true);
    this.retranslate();
  }

  /** Whether `target` is part of the view. */
  contains(target: EventTarget | null): boolean {
    return target instanceof Node && this.root.contains(target);
  }

  /**
   * Gives the view itself the keyboard focus, so that nothing typed reaches what lies behind it
   * and a Space or Enter does not press a control the user has not chosen yet.
   */
  focus(): void {
    this.root.focus({ preventScroll: true });
  }

  render(ctx: SettingsContext): void {
    this.deferred = null;
    if (!ctx.open) {
      this.root.setAttribute('data-open', 'false');
      this.shown = false;
      return;
    }
    this.root.setAttribute('data-open', 'true');
    if (!this.shown) this.focus();
    this.shown = true;
    // A control pressed but not yet released would be replaced before its click: the press often
    // commits a field (it takes the focus away), and that change asks for a render.
    if (this.stopHolding) {
      this.deferred = ctx;
      return;
    }
    const focused = document.activeElement;
    // A field being typed in keeps its text, caret and focus: nothing is rebuilt under it.
    if (focused instanceof HTMLInputElement && focused.classList.contains('input') && this.scrollEl.contains(focused)) return;
    this.retranslate();

    // Any other control that had the focus gets it back in the rebuilt view, so keyboard users
    // keep their place after each change.
    const path = focused && focused !== this.scrollEl ? childPath(this.scrollEl, focused) : null;
    this.scrollEl.replaceChildren(...this.sections(ctx));
    const again = path && atChildPath(this.scrollEl, path);
    if (again instanceof HTMLElement && again.tagName === focused?.tagName) again.focus();
  }

  /** Ends the timers and window listeners the view started. */
  dispose(): void {
    this.owned.dispose();
  }

  /** Holds renders back from a press inside the view until just after its release. */
  private hold(): void {
    if (this.stopHolding) return;
    this.cancelRelease?.();
    this.cancelRelease = null;
    const release = () => {
      this.stopHolding?.();
      // After the click that follows the release.
      this.cancelRelease = this.owned.timeout(() => {
        this.cancelRelease = null;
        if (this.deferred) this.render(this.deferred);
      }, 0);
    };
    const stopUp = this.owned.add(listen(window, 'pointerup', release, true));
    const stopCancel = this.owned.add(listen(window, 'pointercancel', release, true));
    this.stopHolding = () => {
      stopUp();
      stopCancel();
      this.stopHolding = null;
    };
  }

  private retranslate(): void {
    const title = translate('settings.title');
    this.titleEl.textContent = title;
    this.root.setAttribute('aria-label', title);
    this.closeBtn.setAttribute('title', translate('settings.close'));
    this.closeBtn.setAttribute('aria-label', translate('settings.closeAria'));
  }

  private sections(ctx: SettingsContext): HTMLElement[] {
    const s = ctx.settings;
    const cb = this.callbacks;
    const change = (partial: Partial<Settings>) => cb.onChange(partial);
    const t = (key: MessageKey) => translate(key);
    const numberField = (key: NumericSetting, suffix: string) => {
      const { min, max, step } = SETTING_LIMITS[key];
      return numberInput(s[key], min, max, step, (value) => change({ [key]: value }), suffix);
    };

    const cursorStyles = [
      ['bar', 'settings.cursorBar'],
      ['block', 'settings.cursorBlock'],
      ['underline', 'settings.cursorUnderline'],
    ] as const;
    const appearance = section(t('settings.appearance'), [
      row(t('settings.language'), t('settings.languageHint'), localeSelect(s.locale, (locale) => change({ locale }))),
      row(
        t('settings.theme'),
        t('settings.themeHint'),
        segmented([
          ...THEMES.map((theme) => segment(theme.name, s.theme === theme.id, () => change({ theme: theme.id as Settings['theme'] }))),
          segment(t('settings.themeSystem'), s.theme === 'system', () => change({ theme: 'system' })),
        ]),
      ),
      row(t('settings.font'), t('settings.fontHint'), textInput(s.fontFamily, (fontFamily) => change({ fontFamily }), this.owned)),
      row(
        t('settings.sizeLine'),
        t('settings.sizeLineHint'),
        el('div', { class: 'inline-fields' }, [numberField('fontSize', 'px'), numberField('lineHeight', '×'), numberField('letterSpacing', 'px')]),
      ),
      row(
        t('settings.cursor'),
        null,
        el('div', { class: 'inline-fields' }, [
          segmented(cursorStyles.map(([style, key]) => segment(t(key), s.cursorStyle === style, () => change({ cursorStyle: style })))),
          checkbox(t('settings.cursorBlink'), s.cursorBlink, (cursorBlink) => change({ cursorBlink })),
        ]),
      ),
      row(t('settings.padding'), t('settings.paddingHint'), numberField('padding', 'px')),
    ]);

    const cwdField = textInput(s.defaultCwd, (defaultCwd) => change({ defaultCwd }), this.owned);
    const shell = section(t('settings.shellSection'), [
      row(
        t('settings.defaultShell'),
        t('settings.defaultShellHint'),
        el('div', { class: 'field-row' }, [
          select(ctx.shells, s.defaultShell, (defaultShell) => change({ defaultShell })),
          smallButton(t('settings.custom'), () => cb.onPickShell()),
        ]),
      ),
      row(
        t('settings.shellArgs'),
        t('settings.shellArgsHint'),
        textInput(s.shellArgs.join(' '), (text) => change({ shellArgs: text.split(/\s+/).filter((a) => a !== '') }), this.owned),
      ),
      row(
        t('settings.defaultCwd'),
        t('settings.defaultCwdHint'),
        el('div', { class: 'field-row' }, [
          cwdField,
          smallButton(t('settings.pick'), () => cb.onPickDirectory((defaultCwd) => change({ defaultCwd }), cwdField.value)),
        ]),
      ),
    ]);

    const perf = section(t('settings.perf'), [
      row(
        t('settings.scrollback'),
        t('settings.scrollbackHint'),
        numberField('scrollback', t('settings.scrollbackUnit')),
      ),
      row(t('settings.altWheel'), t('settings.altWheelHint'), checkbox(t('common.enable'), s.altScreenWheel, (altScreenWheel) => change({ altScreenWheel }))),
    ]);

    const shortcuts = section(t('settings.shortcuts'), [
      row(
        null,
        null,
        el(
          'div',
          { class: 'shortcut-grid' },
          shortcutList().map((r) => el('div', { class: 'shortcut-row' }, [el('kbd', {}, [r.keys]), el('span', {}, [r.text])])),
        ),
      ),
    ]);

    const config = section(t('settings.config'), [
      row(
        t('settings.configLocation'),
        t('settings.configLocationHint'),
        el('div', { class: 'field-row' }, [
          el('code', { class: 'path-code' }, [ctx.configPath || '—']),
          smallButton(t('common.open'), () => cb.onOpenConfigFile()),
        ]),
      ),
      row(t('settings.resetDefaults'), t('settings.resetDefaultsHint'), smallButton(t('settings.resetBtn'), () => cb.onResetConfig(), true)),
    ]);

    const homepage = el('button', { class: 'btn btn-ghost btn-sm about-link', type: 'button', title: PRODUCT.homepage }, [PRODUCT.homepage]);
    homepage.addEventListener('click', (e) => {
      e.preventDefault();
      cb.onOpenHomepage();
    });
    const value = (text: string) => el('span', { class: 'about-value' }, [text]);
    const about = section(t('settings.about'), [
      row(t('settings.aboutProduct'), null, value(PRODUCT.name)),
      row(t('settings.aboutVersion'), null, value(PRODUCT.version)),
      row(t('settings.aboutPublisher'), null, value(PRODUCT.publisher)),
      row(t('settings.aboutHomepage'), t('settings.aboutHomepageHint'), homepage),
    ]);

    return [appearance, shell, perf, shortcuts, config, about];
  }
}
