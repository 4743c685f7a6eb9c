// The message catalogue and the choice of interface language, under plain Node (no document).
import { afterEach, describe, expect, it } from 'vitest';

import {
  LOCALES,
  MESSAGES,
  applyLocaleSetting,
  currentLocale,
  detectSystemLocale,
  isLocaleSetting,
  isRightToLeft,
  normalizeLocale,
  setLocale,
  translate,
  type LocaleTag,
  type MessageKey,
} from '../../web/src/i18n';
import { en } from '../../web/src/i18n/locales/en';

const placeholders = (text: string) => [...text.matchAll(/\{[a-z]+\}/g)].map((m) => m[0]).sort();
const enKeys = Object.keys(en) as MessageKey[];

afterEach(() => setLocale('en'));

describe('catalogue', () => {
  it('has the 156 keys grouped in the fixed order', () => {
    const groups: [string, number][] = [];
    for (const key of enKeys) {
      const group = key.split('.')[0];
      if (groups.at(-1)?.[0] === group) groups[groups.length - 1][1]++;
      else groups.push([group, 1]);
    }
    expect(groups).toEqual([
      ['app', 9], ['common', 4], ['settings', 54], ['sc', 13], ['sidebar', 7], ['tabbar', 10],
      ['pane', 8], ['dialog', 2], ['menu', 12], ['confirm', 12], ['prompt', 9], ['toast', 16],
    ]);
  });

  it.each(LOCALES.map((l) => l.tag))('%s holds every key in order with the same placeholders', (tag) => {
    const table = MESSAGES[tag];
    expect(Object.keys(table)).toEqual(enKeys);
    for (const key of enKeys) {
      expect(table[key].trim().length, key).toBeGreaterThan(0);
      expect(placeholders(table[key]), key).toEqual(placeholders(en[key]));
    }
  });

  it('keeps the fixed texts, the product names and the development command', () => {
    const names: Partial<Record<LocaleTag, [string, string]>> = {
      'zh-Hans': ['塔维', '塔维 Tarnwick'],
      'zh-Hant': ['塔維', '塔維 Tarnwick'],
      ja: ['塔緯', '塔緯 Tarnwick'],
    };
    for (const { tag } of LOCALES) {
      const table = MESSAGES[tag];
      expect(table['settings.shellSection']).toBe('Shell');
      expect(table['toast.configCorrupt']).toBe('{reason}');
      expect(table['toast.configCorruptBackup']).toBe('{reason}; original backed up as {file}');
      expect([table['app.name'], table['app.nameFull']], tag).toEqual(names[tag] ?? ['Tarnwick', 'Tarnwick']);
      expect(table['app.mockBanner'], tag).toContain('scripts/run');
    }
    expect(MESSAGES['zh-Hans']['app.mockBanner']).toBe('浏览器预览模式：终端行为为模拟，真实 shell 请运行 scripts/run');
    expect(en['app.mockBanner']).toBe('Browser preview: terminal is simulated. Use scripts/run for a real shell.');
  });

  it('writes zh-Hant in traditional characters throughout', () => {
    const simplifiedOnly = /[设签开关闭启动删复贴滚缓显认终择选务览预历体错误时从为个这还没页单数录载]/;
    const offending = enKeys.filter((key) => simplifiedOnly.test(MESSAGES['zh-Hant'][key]));
    expect(offending).toEqual([]);
    expect(Object.values(MESSAGES['zh-Hant']).filter((text) => text.includes('塔维'))).toEqual([]);
  });

  const common: MessageKey[] = [
    'app.preparing', 'app.bootFailed', 'app.noTabs', 'common.cancel', 'common.save', 'common.open',
    'common.enable', 'settings.title', 'settings.appearance', 'settings.language', 'settings.languageHint',
    'settings.languageSystem', 'settings.selectLanguageAria', 'settings.theme', 'settings.themeSystem',
    'settings.about', 'settings.aboutProduct', 'settings.aboutVersion', 'settings.aboutPublisher',
    'settings.aboutHomepage', 'sidebar.label', 'sidebar.add', 'pane.restart', 'pane.exited',
  ];
  const wider: MessageKey[] = ['settings.closeAria', 'settings.font', 'settings.aboutHomepageHint', 'sidebar.empty'];
  const translated: Record<string, MessageKey[]> = {
    es: [...common, ...wider, 'app.tabFallback'],
    ar: [...common, ...wider, 'settings.cursor'],
    hi: common,
    ru: common,
    fr: common,
    pt: common,
    de: common,
    ja: [...common, ...wider, 'app.tabFallback', 'settings.cursor', 'tabbar.closeTab', 'app.name', 'app.nameFull'],
    id: common,
  };
  // Words that are spelled the same as in English.
  const sameAsEnglish = new Set(['de:settings.aboutVersion', 'fr:settings.aboutVersion']);

  it.each(Object.entries(translated))('%s translates exactly its listed keys', (tag, keys) => {
    const table = MESSAGES[tag as LocaleTag];
    const differing = enKeys.filter((key) => table[key] !== en[key]);
    const expected = enKeys.filter((key) => keys.includes(key) && !sameAsEnglish.has(`${tag}:${key}`));
    expect(differing).toEqual(expected);
    for (const key of enKeys) {
      if (en[key].includes('Tarnwick') && !(tag === 'ja' && key === 'app.name')) {
        expect(table[key], key).toContain('Tarnwick');
      }
    }
  });
});

describe('translate', () => {
  it.each<[LocaleTag, string, Record<string, string | number> | undefined, string]>([
    ['en', 'app.tabFallback', { n: 3 }, 'Tab 3'],
    ['zh-Hans', 'app.tabFallback', { n: 3 }, '标签 3'],
    ['en', 'app.tabFallback', undefined, 'Tab {n}'],
    ['en', 'toast.configCorruptBackup', { reason: 'bad' }, 'bad; original backed up as {file}'],
    ['en', 'tabbar.paneCount', { n: 0.5 }, '0.5 panes'],
    // a value holding a later parameter's braces is filled as well
    ['en', 'toast.dirFallback', { req: '{cwd}', cwd: '/home' }, 'Directory missing: /home, fell back to /home'],
    ['de', 'settings.theme', undefined, 'Design'],
    ['de', 'settings.font', undefined, 'Font'],
    ['ja', 'no.such', { n: 1 }, 'no.such'],
  ])('%s %s %j → %s', (tag, key, params, expected) => {
    setLocale(tag);
    expect(translate(key, params)).toBe(expected);
  });

  it('fills every occurrence once, also in an unknown key given back as its text', () => {
    expect(translate('{n} of {n}', { n: 7 })).toBe('7 of 7');
    expect(translate('toast.configCorrupt', { reason: 'a {reason} b' })).toBe('a {reason} b');
  });
});

describe('locale choice', () => {
  it.each<[string | undefined, LocaleTag]>([
    [undefined, 'en'], ['', 'en'], ['  _ ', 'en'], ['ZH-hans', 'zh-Hans'], ['EN', 'en'], ['zh', 'zh-Hans'],
    ['zh-CN', 'zh-Hans'], ['zh-SG', 'zh-Hans'], ['zh-TW', 'zh-Hant'], ['zh_HK', 'zh-Hant'], ['zh-MO', 'zh-Hant'],
    ['zh-Hant-TW', 'zh-Hant'], ['ZH_tw', 'zh-Hant'], ['pt-BR', 'pt'], ['es-419', 'es'], [' de_AT ', 'de'],
    ['in', 'id'], ['in-ID', 'id'], ['ar-EG', 'ar'], ['ko', 'en'], ['english', 'en'],
  ])('normalizeLocale(%j) is %s', (text, tag) => {
    expect(normalizeLocale(text)).toBe(tag);
  });

  it.each<[string[] | undefined, string | undefined, LocaleTag]>([
    [['fr-CA', 'de'], undefined, 'de'],
    [['fr-CA', 'ko'], undefined, 'fr'],
    [['ko', 'th'], undefined, 'en'],
    [['zh-HK', 'en-US'], undefined, 'zh-Hant'],
    [['en-GB', 'fr'], undefined, 'fr'],
    [['en-GB', 'ko'], undefined, 'en'],
    [['ko', 'zh_TW'], 'ko', 'zh-Hant'],
    [[], 'ja-JP', 'ja'],
    [['ko'], 'zh_hant', 'zh-Hant'],
    [undefined, undefined, 'en'],
  ])('detectSystemLocale(%j, %j) is %s', (languages, language, tag) => {
    expect(detectSystemLocale({ languages, language })).toBe(tag);
  });

  it('follows the setting, or the system for a blank or "system" one', () => {
    expect(applyLocaleSetting(' ZH_tw ')).toBe('zh-Hant');
    expect(currentLocale()).toBe('zh-Hant');
    expect(isRightToLeft()).toBe(false);
    expect(applyLocaleSetting('ar')).toBe('ar');
    expect(isRightToLeft()).toBe(true);
    // Node reports no preferred languages, so the system choice is English.
    for (const setting of [undefined, null, '', '  ', 'system', ' system ']) {
      setLocale('ja');
      expect(applyLocaleSetting(setting)).toBe('en');
    }
  });

  it.each<[unknown, boolean]>([
    ['', true], ['  ', true], ['system', true], [' system ', true], ['zh-Hant', true], [' ja ', true],
    ['ZH_tw', false], ['zh-hant', false], ['EN', false], ['fr-CA', false], ['System', false], [null, false],
    [undefined, false], [3, false],
  ])('isLocaleSetting(%j) is %s', (text, ok) => {
    expect(isLocaleSetting(text)).toBe(ok);
  });
});
