// The theme records and the choice among them, under plain Node (no document).
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { CHROME_PROPERTIES, THEMES, resolveTheme, themeForSpawn, type Theme } from '../../web/src/theme';

const [dark, light] = THEMES;
const isDark = () => true;
const isLight = () => false;

/** A colour as [r, g, b, alpha 0..1], from #rrggbb, #rrggbbaa or rgba(). */
function rgba(colour: string): number[] {
  const hex = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(colour);
  if (hex) {
    const n = (i: number) => parseInt((hex[1] + (hex[2] ?? 'ff')).slice(i, i + 2), 16);
    return [n(0), n(2), n(4), Math.round((n(6) / 255) * 100) / 100];
  }
  const fn = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(colour);
  if (!fn) throw new Error(`not a colour: ${colour}`);
  return fn.slice(1).map(Number);
}

describe('theme records', () => {
  it('lists the dark theme first, then the light one, with complete palettes', () => {
    expect(THEMES.map((t) => [t.id, t.name, t.scheme])).toEqual([
      ['tarn-dark', '松烟', 'dark'],
      ['tarn-light', '宣纸', 'light'],
    ]);
    for (const theme of THEMES) {
      expect(Object.keys(theme.chrome)).toEqual(Object.keys(CHROME_PROPERTIES));
      expect(Object.keys(theme.terminal)).toHaveLength(22);
      for (const colour of [...Object.values(theme.chrome), ...Object.values(theme.terminal)]) rgba(colour);
    }
  });

  it.each<[string, Theme]>([
    ['tarn-dark', dark],
    ['tarn-light', light],
  ])('%s: each terminal is seamless with its pane', (_id, theme) => {
    expect(theme.terminal.background).toBe(theme.chrome.surface);
    expect(theme.terminal.cursorAccent).toBe(theme.terminal.background);
  });

  it('keeps white text dark on the light paper', () => {
    expect(light.terminal.white).toBe('#6f7078');
    expect(light.terminal.brightWhite).toBe(light.terminal.foreground);
    expect(light.chrome.danger).toBe(light.chrome.accent);
  });

  it("matches the stylesheet's defaults to the dark theme", () => {
    const css = readFileSync(new URL('../../web/styles/base.css', import.meta.url), 'utf8');
    for (const [key, property] of Object.entries(CHROME_PROPERTIES)) {
      const declared = new RegExp(`${property}:\\s*([^;]+);`).exec(css)?.[1];
      expect(declared, property).toBeDefined();
      expect(rgba(declared!), property).toEqual(rgba(dark.chrome[key as keyof Theme['chrome']]));
    }
  });
});

describe('theme choice', () => {
  it.each<[unknown, () => boolean, string]>([
    ['tarn-dark', isLight, 'tarn-dark'],
    ['tarn-light', isDark, 'tarn-light'],
    ['system', isDark, 'tarn-dark'],
    ['system', isLight, 'tarn-light'],
    ['', isLight, 'tarn-dark'],
    ['solarized', isLight, 'tarn-dark'],
    ['Tarn-Light', isLight, 'tarn-dark'],
    [undefined, isLight, 'tarn-dark'],
  ])('resolveTheme(%j) gives %s', (choice, prefers, id) => {
    expect(resolveTheme(choice, prefers).id).toBe(id);
  });

  it('finds no dark preference where nothing can report one', () => {
    expect(resolveTheme('system').id).toBe('tarn-light');
  });

  it.each<[string, () => boolean, string]>([
    ['tarn-dark', isLight, 'tarn-dark'],
    ['tarn-light', isDark, 'tarn-light'],
    ['system', isDark, 'system:dark'],
    ['system', isLight, 'system:light'],
  ])('a shell started with %s is told %s', (setting, prefers, value) => {
    expect(themeForSpawn(setting, prefers)).toBe(value);
  });
});
