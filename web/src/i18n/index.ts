// The message catalogue and the choice of interface language. Pure apart from
// `applyDocumentLocale`, which marks the document when there is one.
import { ar } from './locales/ar';
import { de } from './locales/de';
import { en, type MessageKey, type MessageTable } from './locales/en';
import { es } from './locales/es';
import { fr } from './locales/fr';
import { hi } from './locales/hi';
import { id } from './locales/id';
import { ja } from './locales/ja';
import { pt } from './locales/pt';
import { ru } from './locales/ru';
import { zhHans } from './locales/zh-Hans';
import { zhHant } from './locales/zh-Hant';

export type { MessageKey, MessageTable };

/** The interface languages, in the order the language list shows them. */
export const LOCALES = [
  { tag: 'zh-Hans', name: '简体中文', lang: 'zh-CN' },
  { tag: 'zh-Hant', name: '繁體中文', lang: 'zh-TW' },
  { tag: 'en', name: 'English', lang: 'en' },
  { tag: 'es', name: 'Español', lang: 'es' },
  { tag: 'ar', name: 'العربية', lang: 'ar' },
  { tag: 'hi', name: 'हिन्दी', lang: 'hi' },
  { tag: 'ru', name: 'Русский', lang: 'ru' },
  { tag: 'fr', name: 'Français', lang: 'fr' },
  { tag: 'pt', name: 'Português', lang: 'pt' },
  { tag: 'de', name: 'Deutsch', lang: 'de' },
  { tag: 'ja', name: '日本語', lang: 'ja' },
  { tag: 'id', name: 'Bahasa Indonesia', lang: 'id' },
] as const;

export type LocaleTag = (typeof LOCALES)[number]['tag'];

export const MESSAGES: Readonly<Record<LocaleTag, MessageTable>> = {
  'zh-Hans': zhHans,
  'zh-Hant': zhHant,
  en,
  es,
  ar,
  hi,
  ru,
  fr,
  pt,
  de,
  ja,
  id,
};

/** What the about section shows; the version is the page's own, not the host's. */
export const PRODUCT = {
  name: 'Tarnwick',
  version: __TARNWICK_VERSION__,
  publisher: __TARNWICK_PUBLISHER__,
  homepage: __TARNWICK_HOMEPAGE__,
} as const;

/** Parameters of `translate`: placeholder names to values. */
export type MessageParams = Readonly<Record<string, string | number>>;

/** The preferred languages a browser reports (`navigator` has this shape). */
export interface LanguagePreferences {
  readonly languages?: readonly string[];
  readonly language?: string;
}

const byLowerTag = new Map<string, LocaleTag>(LOCALES.map((l) => [l.tag.toLowerCase(), l.tag]));
const PRIMARY_TAGS: ReadonlySet<string> = new Set(['en', 'es', 'ar', 'hi', 'ru', 'fr', 'pt', 'de', 'ja', 'id']);

let current: LocaleTag = 'en';

/** The interface language now in use. */
export function currentLocale(): LocaleTag {
  return current;
}

/**
 * The key's text in the current language (English when the table lacks it, the key itself when no
 * table has it), with each `{name}` filled from the parameters, one parameter after another.
 */
export function translate(key: MessageKey | (string & {}), params?: MessageParams): string {
  const own = MESSAGES[current] as Readonly<Record<string, string>>;
  const fallback = en as Readonly<Record<string, string>>;
  let text = own[key] ?? fallback[key] ?? key;
  if (params) {
    for (const [name, value] of Object.entries(params)) text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

/** Maps any language tag onto one of the interface languages; unknown ones give English. */
export function normalizeLocale(text?: string | null): LocaleTag {
  if (!text) return 'en';
  const cleaned = text.trim().replace(/_/g, '-');
  if (!cleaned) return 'en';
  const lower = cleaned.toLowerCase();
  const exact = byLowerTag.get(lower);
  if (exact) return exact;
  const primary = lower.split('-')[0];
  if (primary === 'zh') {
    const traditional = ['zh-tw', 'zh-hk', 'zh-mo', 'hant'].some((mark) => lower.includes(mark));
    return traditional ? 'zh-Hant' : 'zh-Hans';
  }
  if (PRIMARY_TAGS.has(primary)) return primary as LocaleTag;
  if (primary === 'in') return 'id';
  return 'en';
}

/**
 * The interface language for the browser's preferred languages: an exact supported tag anywhere in
 * the list wins, then the first regional variant of a supported language, else English.
 */
export function detectSystemLocale(prefs: LanguagePreferences | undefined = globalThis.navigator): LocaleTag {
  const candidates: string[] = [];
  if (prefs?.languages && prefs.languages.length > 0) candidates.push(...prefs.languages);
  if (prefs?.language) candidates.push(prefs.language);
  const exact = candidates.find((c) => byLowerTag.has(c.replace(/_/g, '-').toLowerCase()));
  if (exact !== undefined) return normalizeLocale(exact);
  for (const c of candidates) {
    const tag = normalizeLocale(c);
    if (tag !== 'en' || c.toLowerCase().startsWith('en')) return tag;
  }
  return candidates.length > 0 ? normalizeLocale(candidates[0]) : 'en';
}

export function isRightToLeft(tag: LocaleTag = current): boolean {
  return tag === 'ar';
}

/** Marks the document root with the language, its writing direction and the tag itself. */
export function applyDocumentLocale(tag: LocaleTag = current): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  root.lang = LOCALES.find((l) => l.tag === tag)?.lang ?? 'en';
  root.dir = isRightToLeft(tag) ? 'rtl' : 'ltr';
  root.setAttribute('data-locale', tag);
}

export function setLocale(tag: LocaleTag): void {
  current = tag;
  applyDocumentLocale(tag);
}

/** Chooses the language named by the text, or the system's when none is given; returns it. */
export function selectLocale(text?: string | null): LocaleTag {
  const tag = text ? normalizeLocale(text) : detectSystemLocale();
  setLocale(tag);
  return tag;
}

/** Applies the `locale` setting: missing, blank or "system" follow the system's languages. */
export function applyLocaleSetting(setting?: string | null): LocaleTag {
  const trimmed = (setting ?? '').trim();
  return selectLocale(trimmed === '' || trimmed === 'system' ? undefined : trimmed);
}

/** Whether a stored `locale` setting is kept as it is: blank, "system" or exactly one of the tags. */
export function isLocaleSetting(text: unknown): boolean {
  if (typeof text !== 'string') return false;
  const trimmed = text.trim();
  return trimmed === '' || trimmed === 'system' || LOCALES.some((l) => l.tag === trimmed);
}
