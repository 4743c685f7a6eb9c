import { describe, expect, it } from 'vitest';

import { keyBytes, latinLetter, type KeyPress } from '../../web/src/key-input';

/** "ctrl+shift+key@code": the held modifiers, the key's value and, after "@", its physical key. */
function press(text: string, altGraph = false): KeyPress {
  const [keys, code = ''] = text.split('@');
  const at = keys.endsWith('++') ? keys.length - 1 : keys.lastIndexOf('+') + 1;
  const mods = new Set(keys.slice(0, at).split('+'));
  return {
    key: keys.slice(at),
    code,
    ctrlKey: mods.has('ctrl'),
    shiftKey: mods.has('shift'),
    altKey: mods.has('alt'),
    metaKey: mods.has('meta'),
    getModifierState: (name: string) => name === 'AltGraph' && altGraph,
  };
}

describe('the bytes of keys the terminal component gets wrong', () => {
  it.each([
    // A letter of another script with Ctrl or Alt: the letter of its place.
    ['ctrl+с@KeyC', '\x03'],
    ['ctrl+в@KeyD', '\x04'],
    ['ctrl+ψ@KeyC', '\x03'],
    ['ctrl+ב@KeyC', '\x03'],
    ['ctrl+ؤ@KeyC', '\x03'],
    ['ctrl+/@KeyQ', '\x11'], // Hebrew's Q key types "/"
    ['alt+в@KeyD', '\x1bd'],
    ['alt+shift+В@KeyD', '\x1bD'],
    ['ctrl+alt+с@KeyC', '\x1b\x03'],
    // Ctrl with punctuation and digits, as xterm sends them.
    ['ctrl+/@Slash', '\x1f'],
    ['ctrl+shift+?@Slash', '\x7f'],
    ['ctrl+2@Digit2', '\x00'],
    ['ctrl+shift+ @Space', '\x00'],
    ['ctrl+shift+^@Digit6', '\x1e'],
    ['ctrl+alt+/@Slash', '\x1b\x1f'],
    ['ctrl+.@Period', '.'],
    ['ctrl+;@Semicolon', ';'],
    // The page keys with Alt, Insert with a modifier, the keypad's middle key.
    ['alt+PageUp@PageUp', '\x1b[5;3~'],
    ['alt+PageDown@PageDown', '\x1b[6;3~'],
    ['ctrl+Insert@Insert', '\x1b[2;5~'],
    ['alt+Insert@Insert', '\x1b[2;3~'],
    ['Clear@Numpad5', '\x1b[E'],
    ['Unidentified@Numpad5', '\x1b[E'],
    ['ctrl+Unidentified@Numpad5', '\x1b[1;5E'],
  ])('%s sends %j', (keys, bytes) => {
    expect(keyBytes(press(keys), false)).toBe(bytes);
  });

  it('sends the keypad middle key in the cursor-key mode a program asked for', () => {
    expect(keyBytes(press('Unidentified@Numpad5'), true)).toBe('\x1bOE');
  });

  it.each([
    // Left to the component, which sends them right, or to the platform's text entry.
    'с@KeyC',
    'shift+С@KeyC',
    'ctrl+c@KeyC',
    'ctrl+shift+С@KeyC',
    'alt+d@KeyD',
    'ctrl+ @Space',
    'ctrl+6@Digit6',
    'ctrl+shift+@@Digit2',
    'ctrl+PageUp@PageUp',
    'shift+PageUp@PageUp',
    'alt+shift+PageUp@PageUp',
    'shift+Insert@Insert',
    'Insert@Insert',
    '5@Numpad5',
    'Clear@NumpadEnter',
    'alt+Dead@KeyE',
    'meta+с@KeyC',
    'ctrl+shift+:@Semicolon',
  ])('%s is left alone', (keys) => {
    expect(keyBytes(press(keys), false)).toBeNull();
  });

  it('leaves AltGr alone: it types characters', () => {
    expect(latinLetter(press('ctrl+alt+@@KeyQ', true))).toBeNull();
    expect(keyBytes(press('ctrl+alt+@@KeyQ', true), false)).toBeNull();
  });
});
