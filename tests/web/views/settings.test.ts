// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';

import { setLocale, translate } from '../../../web/src/i18n';
import { defaultConfig, defaultSettings, newWorkspace, type Settings } from '../../../web/src/model/config';
import { Store } from '../../../web/src/store';
import { TEXT_COMMIT_DELAY_MS } from '../../../web/src/views/controls';
import { SettingsPanel, type SettingsCallbacks, type SettingsContext } from '../../../web/src/views/settings';
import { keyDown as key } from '../support/views';

const SHELLS = [
  { name: 'bash', path: '/bin/bash' },
  { name: 'PowerShell 7 (pwsh)', path: '/usr/bin/pwsh' },
];

let callbacks: { [K in keyof SettingsCallbacks]: Mock<SettingsCallbacks[K]> };
let panel: SettingsPanel;

const context = (settings: Partial<Settings> = {}, extra: Partial<SettingsContext> = {}): SettingsContext => ({
  settings: { ...defaultSettings(), ...settings },
  shells: SHELLS,
  configPath: '/home/me/.config/com.tarnwick.terminal/tarnwick.json',
  open: true,
  ...extra,
});
/** The control cell of the row labelled with the key's text. */
const control = (labelKey: Parameters<typeof translate>[0]): HTMLElement => {
  const label = [...panel.scrollEl.querySelectorAll('.settings-label')].find((l) => l.textContent === translate(labelKey));
  return label?.parentElement?.querySelector('.settings-control') as HTMLElement;
};
const numberFields = (labelKey: Parameters<typeof translate>[0]) => [...control(labelKey).querySelectorAll<HTMLInputElement>('input[type="number"]')];
const textField = (labelKey: Parameters<typeof translate>[0]) => control(labelKey).querySelector('input[type="text"]') as HTMLInputElement;
const type = (input: HTMLInputElement, text: string) => {
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
};
const changed = (input: HTMLInputElement | HTMLSelectElement, value?: string) => {
  if (value !== undefined) input.value = value;
  input.dispatchEvent(new Event('change', { bubbles: true }));
};

beforeEach(() => {
  setLocale('en');
  callbacks = {
    onChange: vi.fn(),
    onClose: vi.fn(),
    onPickShell: vi.fn(),
    onPickDirectory: vi.fn(),
    onOpenConfigFile: vi.fn(),
    onResetConfig: vi.fn(),
    onOpenHomepage: vi.fn(),
  };
  panel = new SettingsPanel(callbacks);
  document.body.append(panel.root);
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('the view', () => {
  it('shows six sections when open, and only hides itself when closed', () => {
    expect(panel.root.getAttribute('data-open')).toBe('false');
    panel.render(context());
    expect(panel.root.getAttribute('data-open')).toBe('true');
    expect([...panel.scrollEl.querySelectorAll('.settings-section-title')].map((h) => h.textContent)).toEqual([
      'Appearance',
      'Shell',
      'Performance & buffer',
      'Shortcuts',
      'Config file',
      'About',
    ]);
    const sections = [...panel.scrollEl.children];
    panel.render(context({ fontSize: 20 }, { open: false }));
    expect(panel.root.getAttribute('data-open')).toBe('false');
    expect([...panel.scrollEl.children]).toEqual(sections);
  });

  it('follows the language in its frame and closes from its button', () => {
    setLocale('zh-Hans');
    panel.render(context());
    expect([panel.titleEl.textContent, panel.root.getAttribute('aria-label')]).toEqual(['设置', '设置']);
    expect([panel.closeBtn.getAttribute('title'), panel.closeBtn.getAttribute('aria-label')]).toEqual(['关闭设置 (Esc)', '关闭设置']);
    panel.closeBtn.click();
    expect(callbacks.onClose).toHaveBeenCalledOnce();
  });

  it('lists the shortcuts, the configuration path ("—" without one) and the about values', () => {
    panel.render(context({}, { configPath: '' }));
    const rows = [...panel.scrollEl.querySelectorAll('.shortcut-grid .shortcut-row')];
    expect(rows).toHaveLength(13);
    expect([rows[0].querySelector('kbd')?.textContent, rows[0].querySelector('span')?.textContent]).toEqual(['Ctrl+Shift+D', 'Split right']);
    expect(rows[12].querySelector('kbd')?.textContent).toBe('Ctrl+Shift+P');
    expect(rows[0].closest('.settings-row')?.className).toBe('settings-row settings-row-full');
    expect(control('settings.configLocation').querySelector('.path-code')?.textContent).toBe('—');
    expect([...panel.scrollEl.querySelectorAll('.about-value')].map((v) => v.textContent)).toEqual(['Tarnwick', '0.1.0', 'tarnwick.example']);
  });
});

describe('number fields', () => {
  it.each([
    ['settings.sizeLine', 0, ['8', '40', '0.5'], '41', 40],
    ['settings.sizeLine', 1, ['0.8', '3', '0.05'], '3', 3],
    ['settings.sizeLine', 1, ['0.8', '3', '0.05'], '5', 3],
    ['settings.sizeLine', 1, ['0.8', '3', '0.05'], '', 0.8],
    ['settings.sizeLine', 2, ['-2', '6', '0.25'], '-5', -2],
    ['settings.padding', 0, ['0', '64', '1'], '12.5', 12.5],
    ['settings.scrollback', 0, ['500', '200000', '1000'], '12345', 12345],
    ['settings.scrollback', 0, ['500', '200000', '1000'], '100', 500],
  ] as const)('%s field %i %j: %j stores %d', (label, index, limits, typed, stored) => {
    panel.render(context());
    const field = numberFields(label)[index];
    expect([field.min, field.max, field.step]).toEqual(limits);
    changed(field, typed);
    const setting = { 'settings.sizeLine': ['fontSize', 'lineHeight', 'letterSpacing'], 'settings.padding': ['padding'], 'settings.scrollback': ['scrollback'] }[label][index];
    expect(callbacks.onChange.mock.calls).toEqual([[{ [setting]: stored }]]);
    expect(field.value).toBe(String(stored));
  });

  it('commits on Enter once, keeps its keys to itself, and shows its suffix', () => {
    const bubbled = vi.fn();
    document.addEventListener('keydown', bubbled);
    panel.render(context());
    const [size] = numberFields('settings.sizeLine');
    expect(size.parentElement?.querySelector('.number-suffix')?.textContent).toBe('px');
    expect(numberFields('settings.scrollback')[0].parentElement?.querySelector('.number-suffix')?.textContent).toBe('lines');
    size.value = '16';
    key(size, 'Enter');
    changed(size); // the change event that follows the same edit
    expect(callbacks.onChange.mock.calls).toEqual([[{ fontSize: 16 }]]);
    expect(bubbled).not.toHaveBeenCalled();
    document.removeEventListener('keydown', bubbled);
  });
});

describe('text fields', () => {
  it('commits 320 ms after the last key press, keeping the field across renders while it has the focus', () => {
    vi.useFakeTimers();
    panel.render(context());
    const font = textField('settings.font');
    font.focus();
    type(font, 'Mono');
    vi.advanceTimersByTime(TEXT_COMMIT_DELAY_MS - 1);
    type(font, 'Mono, CJK');
    vi.advanceTimersByTime(TEXT_COMMIT_DELAY_MS - 1);
    expect(callbacks.onChange).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(callbacks.onChange.mock.calls).toEqual([[{ fontFamily: 'Mono, CJK' }]]);

    panel.render(context({ fontFamily: 'Mono, CJK' }));
    expect(textField('settings.font')).toBe(font);
    expect(document.activeElement).toBe(font);
    type(font, 'Mono, CJK, more');
    font.blur(); // leaving with an edit pending commits at once
    expect(callbacks.onChange.mock.calls[1]).toEqual([{ fontFamily: 'Mono, CJK, more' }]);
    vi.advanceTimersByTime(TEXT_COMMIT_DELAY_MS);
    expect(callbacks.onChange).toHaveBeenCalledTimes(2);

    panel.render(context());
    const cwd = textField('settings.defaultCwd');
    cwd.focus();
    cwd.blur(); // no edit, nothing to commit
    expect(callbacks.onChange).toHaveBeenCalledTimes(2);
  });

  it('keeps a number field being typed in across renders too', () => {
    panel.render(context());
    const [size] = numberFields('settings.sizeLine');
    size.focus();
    size.value = '1';
    panel.render(context());
    expect(numberFields('settings.sizeLine')[0]).toBe(size);
    expect(size.value).toBe('1');
  });

  it.each([
    ['  -NoLogo   --login ', ['-NoLogo', '--login']],
    ['', []],
  ])('stores shell arguments %j as %j', (typed, args) => {
    vi.useFakeTimers();
    panel.render(context({ shellArgs: ['-l'] }));
    const field = textField('settings.shellArgs');
    expect(field.value).toBe('-l');
    type(field, typed);
    vi.advanceTimersByTime(TEXT_COMMIT_DELAY_MS);
    expect(callbacks.onChange.mock.calls).toEqual([[{ shellArgs: args }]]);
  });
});

describe('choices', () => {
  it('offers the shells after automatic detection, with a custom path as its own selected option', () => {
    panel.render(context({ defaultShell: '/opt/fish' }));
    const box = control('settings.defaultShell').querySelector('select') as HTMLSelectElement;
    expect([...box.options].map((o) => [o.value, o.textContent])).toEqual([
      ['', 'Auto-detect'],
      ['/bin/bash', 'bash'],
      ['/usr/bin/pwsh', 'PowerShell 7 (pwsh)'],
      ['/opt/fish', '/opt/fish'],
    ]);
    expect(box.value).toBe('/opt/fish');
    changed(box, '');
    expect(callbacks.onChange.mock.calls).toEqual([[{ defaultShell: '' }]]);

    panel.render(context({ defaultShell: '/bin/bash' }));
    const known = control('settings.defaultShell').querySelector('select') as HTMLSelectElement;
    expect([known.options.length, known.value]).toEqual([3, '/bin/bash']);
  });

  it.each([
    ['', 'system', 13],
    ['system', 'system', 13],
    ['ja', 'ja', 13],
    ['xx', 'xx', 14],
  ])('selects the language for the setting %j', (locale, selected, options) => {
    panel.render(context({ locale }));
    const box = control('settings.language').querySelector('select') as HTMLSelectElement;
    expect([box.value, box.options.length, box.options[0].textContent, box.options[5].textContent]).toEqual([selected, options, 'System', 'العربية']);
    changed(box, 'ar');
    expect(callbacks.onChange.mock.calls).toEqual([[{ locale: 'ar' }]]);
  });

  it('shows the theme and cursor segments with the active one marked, and commits each choice', () => {
    panel.render(context({ theme: 'system', cursorStyle: 'block', cursorBlink: true }));
    const themes = [...control('settings.theme').querySelectorAll<HTMLElement>('.segment')];
    expect(themes.map((s) => [s.textContent, s.getAttribute('aria-checked')])).toEqual([
      ['松烟', 'false'],
      ['宣纸', 'false'],
      ['System', 'true'],
    ]);
    expect(control('settings.theme').firstElementChild?.getAttribute('role')).toBe('radiogroup');
    themes[1].click();
    const cursors = [...control('settings.cursor').querySelectorAll<HTMLElement>('.segment')];
    expect(cursors.map((s) => s.classList.contains('is-active'))).toEqual([false, true, false]);
    cursors[2].click();
    const blink = control('settings.cursor').querySelector('input[type="checkbox"]') as HTMLInputElement;
    expect(blink.checked).toBe(true);
    blink.checked = false;
    changed(blink);
    const wheel = control('settings.altWheel').querySelector('input[type="checkbox"]') as HTMLInputElement;
    expect(wheel.closest('label')?.textContent).toBe('Enable');
    wheel.checked = false;
    changed(wheel);
    expect(callbacks.onChange.mock.calls).toEqual([[{ theme: 'tarn-light' }], [{ cursorStyle: 'underline' }], [{ cursorBlink: false }], [{ altScreenWheel: false }]]);
  });

  it('gives the focus back to the same control after a rebuild', () => {
    panel.render(context());
    const dark = control('settings.theme').querySelector('.segment') as HTMLElement;
    dark.focus();
    panel.render(context({ theme: 'tarn-dark' }));
    const again = control('settings.theme').querySelector('.segment') as HTMLElement;
    expect(again).not.toBe(dark);
    expect(document.activeElement).toBe(again);
  });
});

describe('a press in the view', () => {
  it('holds renders back until just after its release, so the pressed control still gets its click', () => {
    vi.useFakeTimers();
    panel.render(context());
    const light = control('settings.theme').querySelectorAll('.segment')[1] as HTMLElement;
    light.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    panel.render(context({ fontFamily: 'committed by the press' }));
    expect(control('settings.theme').querySelectorAll('.segment')[1]).toBe(light);
    window.dispatchEvent(new PointerEvent('pointerup'));
    light.click();
    expect(callbacks.onChange.mock.calls).toEqual([[{ theme: 'tarn-light' }]]);
    vi.advanceTimersByTime(0);
    expect(control('settings.theme').querySelectorAll('.segment')[1]).not.toBe(light);
    expect(textField('settings.font').value).toBe('committed by the press');

    panel.render(context({ fontFamily: 'later' })); // no press held: at once
    expect(textField('settings.font').value).toBe('later');
  });
});

describe('dispose', () => {
  it('ends a text field\'s pending commit and the listeners of a held press', () => {
    vi.useFakeTimers();
    const removed = vi.spyOn(window, 'removeEventListener');
    panel.render(context());
    const font = textField('settings.font');
    font.focus();
    type(font, 'Mono');
    control('settings.theme').querySelector('.segment')?.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    panel.dispose();
    expect(removed.mock.calls.map(([name]) => name).sort()).toEqual(['pointercancel', 'pointerup']);
    vi.advanceTimersByTime(TEXT_COMMIT_DELAY_MS);
    expect(callbacks.onChange).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('buttons', () => {
  it('asks for a custom shell, a directory (whose answer is reported as the setting), the file, the homepage', () => {
    panel.render(context({ defaultCwd: '/srv' }));
    const click = (labelKey: Parameters<typeof translate>[0], text: Parameters<typeof translate>[0]) =>
      ([...control(labelKey).querySelectorAll('button')].find((b) => b.textContent === translate(text)) as HTMLButtonElement).click();
    click('settings.defaultShell', 'settings.custom');
    click('settings.defaultCwd', 'settings.pick');
    click('settings.configLocation', 'common.open');
    const homepage = control('settings.aboutHomepage').querySelector('button') as HTMLButtonElement;
    expect([homepage.className, homepage.textContent, homepage.title]).toEqual([
      'btn btn-ghost btn-sm about-link',
      'https://tarnwick.example',
      'https://tarnwick.example',
    ]);
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    homepage.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect([callbacks.onPickShell, callbacks.onOpenConfigFile, callbacks.onOpenHomepage].map((m) => m.mock.calls.length)).toEqual([1, 1, 1]);

    const [set, current] = callbacks.onPickDirectory.mock.calls[0];
    expect(current).toBe('/srv');
    set('/home/me/code');
    expect(callbacks.onChange.mock.calls).toEqual([[{ defaultCwd: '/home/me/code' }]]);
  });

  it('resets through its danger button: the settings return to the defaults and the workspaces stay', () => {
    const store = new Store();
    const ws = newWorkspace('proj', '/home/me/proj');
    store.state.config = {
      ...defaultConfig(),
      settings: { ...defaultSettings(), theme: 'tarn-light', fontSize: 22, locale: 'ja' },
      workspaces: [ws],
      activeWorkspaceId: ws.id,
    };
    const show = () => panel.render({ settings: store.settings, shells: [], configPath: '', open: true });
    callbacks.onResetConfig.mockImplementation(() => {
      store.resetSettings();
      show();
    });
    show();
    const reset = control('settings.resetDefaults').querySelector('button') as HTMLButtonElement;
    expect([reset.className, reset.textContent]).toEqual(['btn btn-ghost btn-sm is-danger', 'Reset settings']);
    reset.click();
    expect(store.state.config.workspaces).toEqual([ws]);
    expect(store.settings).toEqual(defaultSettings());
    expect(control('settings.theme').querySelector('.is-active')?.textContent).toBe('松烟');
    expect(numberFields('settings.sizeLine')[0].value).toBe('14');
  });
});
