// The full-window settings view: six sections of rows that edit every setting, the shortcut
// list, the configuration file's place with its reset, and the about section. Every edit is
// reported at once as a partial settings record; the application applies and saves it.
import type { ShellEntry } from '../backend/types';
import { el } from '../el';
import { LOCALES, PRODUCT, translate, type MessageKey } from '../i18n';
import { icons, svgIcon } from '../icons';
import { shortcutList } from '../keymap';
import { listen } from '../lifecycle';
import { SETTING_LIMITS, type NumericSetting, type Settings } from '../model/config';
import { THEMES } from '../theme';
import { keepTabInside } from './common';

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

/** Typing in a text field is committed this long after the last key press. */
export const TEXT_COMMIT_DELAY_MS = 320;

// -- Control builders ---------------------------------------------------------------------------

/** A titled group of rows. */
export function section(title: string, rows: readonly HTMLElement[]): HTMLElement {
  return el('section', { class: 'settings-section' }, [el('h3', { class: 'settings-section-title' }, [title]), ...rows]);
}

/** A labelled row with its hint under the control; a row without a label spans the view. */
export function row(label: string | null, hint: string | null, control: Node): HTMLElement {
  return el('div', { class: label === null ? 'settings-row settings-row-full' : 'settings-row' }, [
    label !== null && el('span', { class: 'settings-label' }, [label]),
    hint !== null && el('span', { class: 'settings-hint' }, [hint]),
    el('div', { class: 'settings-control' }, [control]),
  ]);
}

/** One choice of a segmented control. */
export function segment(text: string, active: boolean, action: () => void): HTMLButtonElement {
  const button = el(
    'button',
    { class: active ? 'segment is-active' : 'segment', type: 'button', role: 'radio', 'aria-checked': active ? 'true' : 'false' },
    [text],
  );
  button.addEventListener('click', () => action());
  return button;
}

function segmented(segments: readonly HTMLElement[]): HTMLElement {
  return el('div', { class: 'segmented', role: 'radiogroup' }, segments);
}

/**
 * A text field committed 320 ms after the last key press, or when it loses the focus with an edit
 * pending. What it holds (font names, arguments, a path) reads in its own direction.
 */
export function textInput(value: string, commit: (text: string) => void): HTMLInputElement {
  const input = el('input', { class: 'input', type: 'text', 'aria-label': translate('settings.textAria'), dir: 'auto', value });
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    if (timer === null) return;
    clearTimeout(timer);
    timer = null;
    commit(input.value);
  };
  input.addEventListener('input', () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(flush, TEXT_COMMIT_DELAY_MS);
  });
  input.addEventListener('blur', flush);
  return input;
}

/**
 * The most characters a value between `min` and `max` on the step's grid takes, sign and decimal
 * point included: what a number field must show whole.
 */
function numberChars(min: number, max: number, step: number): number {
  const decimals = (String(step).split('.')[1] ?? '').length;
  const widest = (value: number) => (value < 0 ? 1 : 0) + String(Math.trunc(Math.abs(value))).length;
  return Math.max(widest(min), widest(max)) + (decimals > 0 ? decimals + 1 : 0);
}

/**
 * A number field clamped to [min, max] when committed: on its change event and on Enter. The step
 * only drives the spinner; typed values between steps stay as typed. The field is wide enough for
 * the longest value its limits and step allow.
 */
export function numberInput(
  value: number,
  min: number,
  max: number,
  step: number,
  commit: (value: number) => void,
  suffix?: string,
): HTMLElement {
  const input = el('input', {
    class: 'input input-number',
    type: 'number',
    min: String(min),
    max: String(max),
    step: String(step),
    'aria-label': translate('settings.numberAria'),
    style: `--number-chars: ${numberChars(min, max, step)}`,
    value: String(value),
  });
  // Enter and the change event that may follow it report one edit once.
  let committed = value;
  const apply = () => {
    // An emptied field reads as 0 and is clamped like any other number.
    const typed = Number(input.value);
    if (!Number.isFinite(typed)) return;
    const clamped = Math.min(max, Math.max(min, typed));
    input.value = String(clamped);
    if (clamped === committed) return;
    committed = clamped;
    commit(clamped);
  };
  input.addEventListener('change', apply);
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') apply();
  });
  if (suffix === undefined) return input;
  return el('span', { class: 'number-wrap' }, [input, el('span', { class: 'number-suffix' }, [suffix])]);
}

/** A labelled checkbox; every change commits the new flag. */
export function checkbox(label: string, checked: boolean, commit: (checked: boolean) => void): HTMLLabelElement {
  const input = el('input', { type: 'checkbox', 'aria-label': label });
  input.checked = checked;
  input.addEventListener('change', () => commit(input.checked));
  return el('label', { class: 'checkbox' }, [input, el('span', {}, [label])]);
}

/** A choice of the detected shells, automatic detection first; a custom path shows as its own option. */
export function select(shells: readonly ShellEntry[], current: string, commit: (path: string) => void): HTMLSelectElement {
  const custom = current !== '' && !shells.some((s) => s.path === current);
  const box = el('select', { class: 'input', 'aria-label': translate('settings.selectShellAria') }, [
    el('option', { value: '' }, [translate('settings.autoDetect')]),
    // Shell names and paths read in their own direction; the closed select shows the chosen one's.
    ...shells.map((s) => el('option', { value: s.path, dir: 'auto' }, [s.name])),
    custom && el('option', { value: current, dir: 'auto' }, [current]),
  ]);
  box.value = current;
  box.addEventListener('change', () => commit(box.value));
  return box;
}

/** The interface languages, each named in its own language, after the system choice. */
export function localeSelect(current: string | null | undefined, commit: (locale: string) => void): HTMLSelectElement {
  const value = current === null || current === undefined || current === '' ? 'system' : current;
  const unknown = value !== 'system' && !LOCALES.some((l) => l.tag === value);
  const box = el('select', { class: 'input input-locale', 'aria-label': translate('settings.selectLanguageAria') }, [
    el('option', { value: 'system' }, [translate('settings.languageSystem')]),
    ...LOCALES.map((l) => el('option', { value: l.tag }, [l.name])),
    unknown && el('option', { value }, [value]),
  ]);
  box.value = value;
  box.addEventListener('change', () => commit(box.value));
  return box;
}

/**
 * A small ghost button; the danger one is drawn in the danger colour. Its text keeps its own
 * direction, so an untranslated "Custom…" keeps its ellipsis at the end under a right-to-left language.
 */
export function smallButton(text: string, action: () => void, danger = false): HTMLButtonElement {
  const button = el(
    'button',
    { class: danger ? 'btn btn-ghost btn-sm is-danger' : 'btn btn-ghost btn-sm', type: 'button', dir: 'auto' },
    [text],
  );
  button.addEventListener('click', () => action());
  return button;
}

// -- The view -----------------------------------------------------------------------------------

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
  private releaseTimer: ReturnType<typeof setTimeout> | null = null;
  private stopHolding: (() => void) | null = null;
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

  /** Holds renders back from a press inside the view until just after its release. */
  private hold(): void {
    if (this.stopHolding) return;
    if (this.releaseTimer !== null) clearTimeout(this.releaseTimer);
    this.releaseTimer = null;
    const release = () => {
      this.stopHolding?.();
      // After the click that follows the release.
      this.releaseTimer = setTimeout(() => {
        this.releaseTimer = null;
        if (this.deferred) this.render(this.deferred);
      }, 0);
    };
    const stopUp = listen(window, 'pointerup', release, true);
    const stopCancel = listen(window, 'pointercancel', release, true);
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
      row(t('settings.font'), t('settings.fontHint'), textInput(s.fontFamily, (fontFamily) => change({ fontFamily }))),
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

    const cwdField = textInput(s.defaultCwd, (defaultCwd) => change({ defaultCwd }));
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
        textInput(s.shellArgs.join(' '), (text) => change({ shellArgs: text.split(/\s+/).filter((a) => a !== '') })),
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
