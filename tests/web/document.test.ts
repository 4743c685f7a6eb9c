// @vitest-environment happy-dom
// What the theme and locale code write onto the document root.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { applyLocaleSetting, selectLocale, setLocale } from '../../web/src/i18n';
import { THEMES, applyChrome } from '../../web/src/theme';

const root = document.documentElement;

afterEach(() => {
  vi.restoreAllMocks();
  setLocale('en');
});

describe('applyChrome', () => {
  it('writes the scheme and the twelve colours, and switching themes replaces them', () => {
    const [dark, light] = THEMES;
    applyChrome(dark);
    applyChrome(light);
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(root.style.colorScheme).toBe('light');
    expect(root.style.getPropertyValue('--void')).toBe('#dedcd5');
    expect(root.style.getPropertyValue('--line-strong')).toBe('#bab6a9');
    expect(root.style.getPropertyValue('--accent-soft')).toBe('rgba(168, 67, 58, 0.12)');
    expect(root.style.getPropertyValue('--danger')).toBe('#a8433a');
    const properties = [...Array(root.style.length).keys()].map((i) => root.style.item(i));
    expect(properties.filter((p) => p.startsWith('--'))).toHaveLength(12);
  });
});

describe('document locale', () => {
  it.each([
    ['ar', 'ar', 'rtl'],
    ['de', 'de', 'ltr'],
    ['zh-Hans', 'zh-CN', 'ltr'],
    ['ZH_tw', 'zh-TW', 'ltr'],
  ])('the setting %s marks the document %s, %s', (setting, lang, dir) => {
    setLocale('ar');
    const tag = applyLocaleSetting(setting);
    expect([root.lang, root.dir, root.getAttribute('data-locale')]).toEqual([lang, dir, tag]);
  });

  it("follows the browser's languages for the system choice", () => {
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['zh-HK', 'en-US']);
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('zh-HK');
    expect(applyLocaleSetting('system')).toBe('zh-Hant');
    expect(root.lang).toBe('zh-TW');
    expect(selectLocale('')).toBe('zh-Hant');
  });
});
