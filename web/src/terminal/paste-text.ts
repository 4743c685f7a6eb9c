// What of a paste may reach a session. A terminal wraps pasted text in the bracketed-paste
// markers when the program asked for them, so the program takes it as text, not as keys: an end
// marker inside the text would end that early and let what follows run as typed. A large paste
// goes in pieces, framed as one. Free of the DOM.

/** The bracketed-paste end marker in its 7-bit and 8-bit forms, then any other ESC or CSI. */
const UNSAFE_IN_PASTE = /\u001b\[201~|\u009b201~|[\u001b\u009b]/g;

/**
 * The text without bracketed-paste end markers and without ESC (U+001B) and CSI (U+009B);
 * everything else stays as it was. No introducer is left, so what remains can form no marker.
 */
export function pasteSafeText(text: string): string {
  return text.replace(UNSAFE_IN_PASTE, '');
}

/**
 * The most UTF-16 units of a paste handed to the session at once. The host reads each piece on
 * its main thread, which draws the window and carries every other pane's keys, so a piece must
 * be quick to read there; each piece waits for the one before to be taken, so a larger size
 * spends less on those round trips. Measured with a 10 MB paste into an echoing terminal, a key
 * in another pane echoed at a median of 23 ms (worst 235 ms) with this size against 33 ms
 * (224 ms) with 262144, the paste taking about 6 s against 5 s (bench/window/paste-echo.mjs).
 */
export const PASTE_PIECE_UNITS = 65536;

const BRACKET_START = '\x1b[200~';
const BRACKET_END = '\x1b[201~';

/**
 * The input a paste of `text` (already made safe) sends, in pieces of at most `size` units, none
 * cut inside a surrogate pair: line ends as the terminal sends them (CR), and, when `bracketed`,
 * the start marker before the first piece and the end marker after the last. No text, no pieces.
 */
export function pastePieces(text: string, bracketed: boolean, size = PASTE_PIECE_UNITS): string[] {
  const body = text.replace(/\r?\n/g, '\r');
  const pieces: string[] = [];
  for (let at = 0; at < body.length; ) {
    let end = Math.min(body.length, at + size);
    const last = body.charCodeAt(end - 1);
    if (end < body.length && end - at > 1 && last >= 0xd800 && last <= 0xdbff) end--;
    pieces.push(body.slice(at, end));
    at = end;
  }
  if (bracketed && pieces.length > 0) {
    pieces[0] = BRACKET_START + pieces[0];
    pieces[pieces.length - 1] += BRACKET_END;
  }
  return pieces;
}
