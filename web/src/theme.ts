// The two colour themes: each colours the interface (custom properties on the document root) and
// every terminal (its palette). Pure apart from `applyChrome` and the system-preference query.

/** The interface colours, one custom property each. */
export interface ChromeColours {
  readonly void: string;
  readonly surface: string;
  readonly panel: string;
  readonly raised: string;
  readonly line: string;
  readonly lineStrong: string;
  readonly text: string;
  readonly textDim: string;
  readonly textFaint: string;
  readonly accent: string;
  readonly accentSoft: string;
  readonly danger: string;
}

/** A terminal's palette, keyed as the terminal component names its theme colours. */
export interface TerminalColours {
  readonly background: string;
  readonly foreground: string;
  readonly cursor: string;
  readonly cursorAccent: string;
  readonly selectionBackground: string;
  readonly selectionForeground: string;
  readonly black: string;
  readonly red: string;
  readonly green: string;
  readonly yellow: string;
  readonly blue: string;
  readonly magenta: string;
  readonly cyan: string;
  readonly white: string;
  readonly brightBlack: string;
  readonly brightRed: string;
  readonly brightGreen: string;
  readonly brightYellow: string;
  readonly brightBlue: string;
  readonly brightMagenta: string;
  readonly brightCyan: string;
  readonly brightWhite: string;
}

export type ThemeScheme = 'dark' | 'light';

export interface Theme {
  readonly id: string;
  /** Shown unchanged in every interface language. */
  readonly name: string;
  readonly scheme: ThemeScheme;
  readonly chrome: ChromeColours;
  readonly terminal: TerminalColours;
}

/** Which custom property of the stylesheet each interface colour sets. */
export const CHROME_PROPERTIES: Readonly<Record<keyof ChromeColours, string>> = {
  void: '--void',
  surface: '--surface',
  panel: '--panel',
  raised: '--raised',
  line: '--line',
  lineStrong: '--line-strong',
  text: '--text',
  textDim: '--text-dim',
  textFaint: '--text-faint',
  accent: '--accent',
  accentSoft: '--accent-soft',
  danger: '--danger',
};

// A terminal's background is its pane's surface and the cursor's accent is that background, so a
// terminal is seamless with its pane.
const tarnDark: Theme = {
  id: 'tarn-dark',
  name: '松烟',
  scheme: 'dark',
  chrome: {
    void: '#131418',
    surface: '#1a1b20',
    panel: '#17181c',
    raised: '#24262d',
    line: '#2a2c34',
    lineStrong: '#3a3d47',
    text: '#dddad2',
    textDim: '#8f8f99',
    textFaint: '#61626c',
    accent: '#c2564a',
    accentSoft: 'rgba(194, 86, 74, 0.16)',
    danger: '#d2604f',
  },
  terminal: {
    background: '#1a1b20',
    foreground: '#d8d5cd',
    cursor: '#d9b48a',
    cursorAccent: '#1a1b20',
    selectionBackground: '#3b4252',
    selectionForeground: '#f0eee8',
    black: '#26282f',
    red: '#c05c50',
    green: '#6e9b76',
    yellow: '#d0a55f',
    blue: '#6d8cbd',
    magenta: '#8b7fb8',
    cyan: '#6ba39b',
    white: '#bdbbb4',
    brightBlack: '#5a5c66',
    brightRed: '#de7a6c',
    brightGreen: '#8cbe93',
    brightYellow: '#e8c47e',
    brightBlue: '#8faee0',
    brightMagenta: '#a99bd4',
    brightCyan: '#8fc9c0',
    brightWhite: '#eeeae1',
  },
};

// On the light paper, white and bright white are dark greys so that text printed in white stays
// readable.
const tarnLight: Theme = {
  id: 'tarn-light',
  name: '宣纸',
  scheme: 'light',
  chrome: {
    void: '#dedcd5',
    surface: '#f4f3ee',
    panel: '#eae8e1',
    raised: '#dedbd2',
    line: '#d3d0c6',
    lineStrong: '#bab6a9',
    text: '#2c2d32',
    textDim: '#6b6b71',
    textFaint: '#94948f',
    accent: '#a8433a',
    accentSoft: 'rgba(168, 67, 58, 0.12)',
    danger: '#a8433a',
  },
  terminal: {
    background: '#f4f3ee',
    foreground: '#2c2d32',
    cursor: '#7a4a2e',
    cursorAccent: '#f4f3ee',
    selectionBackground: '#cdd6de',
    selectionForeground: '#1c1d20',
    black: '#33343a',
    red: '#a8433a',
    green: '#4b7d55',
    yellow: '#8a6a24',
    blue: '#3f6396',
    magenta: '#6b5c9e',
    cyan: '#33756d',
    white: '#6f7078',
    brightBlack: '#5c5d64',
    brightRed: '#c2544a',
    brightGreen: '#3f7a4b',
    brightYellow: '#a07c2c',
    brightBlue: '#2f5a91',
    brightMagenta: '#5d4e93',
    brightCyan: '#2a6961',
    brightWhite: '#2c2d32',
  },
};

/** The theme list, dark first; the settings view offers them in this order. */
export const THEMES: readonly Theme[] = [tarnDark, tarnLight];

/** Whether the system prefers a dark colour scheme right now (false where nothing can tell). */
export function systemPrefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
}

/** The theme for a `theme` setting: "system" follows the preference, anything unknown is dark. */
export function resolveTheme(choice: unknown, prefersDark: () => boolean = systemPrefersDark): Theme {
  if (choice === 'system') return prefersDark() ? tarnDark : tarnLight;
  return THEMES.find((t) => t.id === choice) ?? tarnDark;
}

/**
 * The theme value a shell start carries, from which the host derives the shell's colour hint:
 * "system" becomes "system:dark" or "system:light" as the preference is now.
 */
export function themeForSpawn(setting: string, prefersDark: () => boolean = systemPrefersDark): string {
  return setting === 'system' ? `system:${resolveTheme(setting, prefersDark).scheme}` : setting;
}

/** Colours the interface: scheme marker, the twelve properties and the browser's own controls. */
export function applyChrome(theme: Theme, root: HTMLElement = document.documentElement): void {
  root.setAttribute('data-theme', theme.scheme);
  for (const [key, property] of Object.entries(CHROME_PROPERTIES)) {
    root.style.setProperty(property, theme.chrome[key as keyof ChromeColours]);
  }
  root.style.colorScheme = theme.scheme;
}
