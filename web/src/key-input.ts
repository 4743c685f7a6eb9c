// The bytes of the keys that the terminal component turns into nothing, or into less than xterm
// (with metaSendsEscape) sends: Ctrl and Alt with a letter of a non-Latin layout, a few Ctrl
// combinations with punctuation and digits, Alt with the page keys, Insert with a modifier and
// the keypad's middle key without NumLock. Every other key is left to the component. Free of the DOM.

export type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'> &
  Partial<Pick<KeyboardEvent, 'code' | 'getModifierState'>>;

const ESC = '\x1b';
const LATIN_LETTER = /^[a-z]$/i;
const LETTER_KEY = /^Key([A-Z])$/;

/**
 * The Latin letter of the physical key, lower case, when Ctrl or Alt is held and the layout puts
 * another character there (Cyrillic, Greek, Hebrew, Arabic): as xterm and VTE do, a combination
 * is read from the key's place, so Ctrl+С is Ctrl+C. Null for a Latin letter, a key without a
 * letter's place, AltGr (which types characters) and a dead key.
 */
export function latinLetter(event: KeyPress): string | null {
  if (!event.ctrlKey && !event.altKey) return null;
  if (event.getModifierState?.('AltGraph')) return null;
  const place = LETTER_KEY.exec(event.code ?? '');
  const key = event.key ?? '';
  if (!place || key === 'Dead' || [...key].length !== 1 || LATIN_LETTER.test(key)) return null;
  return place[1].toLowerCase();
}

/** The modifier parameter of an xterm key sequence: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8. */
function modifierParameter(event: KeyPress): number {
  return 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) + (event.ctrlKey ? 4 : 0) + (event.metaKey ? 8 : 0);
}

/** What Ctrl with these characters sends, where the component sends nothing. */
const CTRL_CHARACTERS: Readonly<Record<string, string>> = {
  '/': '\x1f', // undo in readline and emacs
  '?': '\x7f',
  '2': '\x00',
  ' ': '\x00', // with Shift; Ctrl+Space alone the component sends itself
  '^': '\x1e',
  // Editor bindings elsewhere (the emoji chooser); a terminal types the character.
  '.': '.',
  ';': ';',
};

/** A letter with Ctrl and Alt as the component sends it for a Latin layout. */
function letterBytes(letter: string, event: KeyPress): string | null {
  const control = String.fromCharCode(letter.toUpperCase().charCodeAt(0) - 64);
  if (event.altKey) return ESC + (event.ctrlKey ? control : event.shiftKey ? letter.toUpperCase() : letter);
  return event.shiftKey ? null : control;
}

/**
 * The bytes this key press must send where they differ from the component's own, or null to
 * leave the key to it. `applicationCursor` is the terminal's cursor-key mode.
 */
export function keyBytes(event: KeyPress, applicationCursor: boolean): string | null {
  if (event.metaKey) return null;
  const letter = latinLetter(event);
  if (letter !== null) return letterBytes(letter, event);
  const mods = modifierParameter(event);
  switch (event.key) {
    case 'PageUp':
    case 'PageDown':
      // Shift scrolls the screen and Ctrl the component sends itself.
      if (!event.altKey || event.shiftKey || event.ctrlKey) return null;
      return `${ESC}[${event.key === 'PageUp' ? 5 : 6};${mods}~`;
    case 'Insert':
      return event.ctrlKey || event.altKey ? `${ESC}[2;${mods}~` : null;
    case 'Clear':
    case 'Unidentified': // WebKitGTK's name for it
      if (event.code !== 'Numpad5') return null;
      if (mods > 1) return `${ESC}[1;${mods}E`;
      return applicationCursor ? `${ESC}OE` : `${ESC}[E`;
    default: {
      if (!event.ctrlKey || event.getModifierState?.('AltGraph')) return null;
      const bytes = CTRL_CHARACTERS[event.key];
      if (bytes === undefined || (event.key === ' ' && !event.shiftKey)) return null;
      return event.altKey ? ESC + bytes : bytes;
    }
  }
}
