// What of a paste may reach a session. A terminal wraps pasted text in the bracketed-paste
// markers when the program asked for them, so the program takes it as text, not as keys: an end
// marker inside the text would end that early and let what follows run as typed. Free of the DOM.

/** The bracketed-paste end marker in its 7-bit and 8-bit forms, then any other ESC or CSI. */
const UNSAFE_IN_PASTE = /\u001b\[201~|\u009b201~|[\u001b\u009b]/g;

/**
 * The text without bracketed-paste end markers and without ESC (U+001B) and CSI (U+009B);
 * everything else stays as it was. No introducer is left, so what remains can form no marker.
 */
export function pasteSafeText(text: string): string {
  return text.replace(UNSAFE_IN_PASTE, '');
}
