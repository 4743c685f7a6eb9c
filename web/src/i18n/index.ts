// Stand-in for the message catalogue until its tables land: the locale list, the setting test and
// the lookup signatures the rest of the page codes against. Texts are the keys themselves.

export const LOCALE_TAGS = [
  'zh-Hans',
  'zh-Hant',
  'en',
  'es',
  'ar',
  'hi',
  'ru',
  'fr',
  'pt',
  'de',
  'ja',
  'id',
] as const;

export type LocaleTag = (typeof LOCALE_TAGS)[number];

let current: LocaleTag = 'en';

export function translate(key: string, params?: Record<string, string | number>): string {
  let text = key;
  for (const [name, value] of Object.entries(params ?? {})) text = text.split(`{${name}}`).join(String(value));
  return text;
}

export function normalizeLocale(tag?: string | null): LocaleTag {
  const lower = (tag ?? '').trim().replace(/_/g, '-').toLowerCase();
  return LOCALE_TAGS.find((t) => t.toLowerCase() === lower) ?? 'en';
}

export function detectSystemLocale(): LocaleTag {
  return 'en';
}

export function isRightToLeft(tag: LocaleTag = current): boolean {
  return tag === 'ar';
}

export function applyDocumentLocale(tag: LocaleTag = current): void {
  void tag;
}

export function setLocale(tag: LocaleTag): void {
  current = tag;
  applyDocumentLocale(tag);
}

export function selectLocale(tag?: string | null): LocaleTag {
  const chosen = tag ? normalizeLocale(tag) : detectSystemLocale();
  setLocale(chosen);
  return chosen;
}

export function applyLocaleSetting(setting?: string | null): LocaleTag {
  const trimmed = (setting ?? '').trim();
  return selectLocale(trimmed === '' || trimmed === 'system' ? null : trimmed);
}

/** Whether a stored `locale` setting is one the page accepts as it stands. */
export function isLocaleSetting(setting: string): boolean {
  const trimmed = setting.trim();
  return trimmed === '' || trimmed === 'system' || (LOCALE_TAGS as readonly string[]).includes(trimmed);
}
