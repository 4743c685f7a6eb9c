// The settings view's controls: sections and rows, segmented choices, text and number fields,
// checkboxes, the shell and language choices and small buttons. Each reports its edit through the
// function it is given. The fields and buttons are drawn by controls.css, rows and segments by
// settings.css.
import type { ShellEntry } from '../backend/types';
import { el } from '../el';
import { LOCALES, translate } from '../i18n';
import type { Disposables, Undo } from '../lifecycle';

/** Typing in a text field is committed this long after the last key press. */
export const TEXT_COMMIT_DELAY_MS = 320;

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

/** A segmented control: the segments side by side, one of them chosen. */
export function segmented(segments: readonly HTMLElement[]): HTMLElement {
  return el('div', { class: 'segmented', role: 'radiogroup' }, segments);
}

/**
 * A text field committed 320 ms after the last key press, or when it loses the focus with an edit
 * pending; `owner` holds the timer. What it holds (font names, arguments, a path) reads in its own
 * direction.
 */
export function textInput(value: string, commit: (text: string) => void, owner: Disposables): HTMLInputElement {
  const input = el('input', { class: 'input', type: 'text', 'aria-label': translate('settings.textAria'), dir: 'auto', value });
  let pending: Undo | null = null;
  const flush = () => {
    if (pending === null) return;
    pending();
    pending = null;
    commit(input.value);
  };
  input.addEventListener('input', () => {
    pending?.();
    pending = owner.timeout(flush, TEXT_COMMIT_DELAY_MS);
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
