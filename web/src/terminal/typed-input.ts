// How typed text reaches a terminal's input: every text the platform inserts (a letter, a dead
// key's or a compose sequence's result, an input method's commit, with a preedit or without)
// is taken from the `input` event of the component's hidden text area, sent once exactly as
// committed, and the text area emptied; keys the component gets wrong send the bytes of
// key-input.ts. The one adapter to xterm.js's text entry. What it relies on, in xterm.js 6.0:
// - the component's custom key handler runs before its own key handling, composition helper
//   included, and returning false leaves the event alone (neither sent nor cancelled);
// - its composition helper (and its keydown handling of code 229) reads what to send out of the
//   text area after a timer: with the text area emptied at each commit those reads find nothing,
//   while the helper still shows the preedit;
// - its own `input` listener sits on the text area, below the terminal's element, so a capturing
//   listener on that element sees the event first and can keep it from the component.
import type { Terminal } from '@xterm/xterm';

import { keyBytes } from '../key-input';
import { listen, type Undo } from '../lifecycle';

/** The input types of text the platform has inserted for good (a preedit is neither). */
const COMMITS = new Set(['insertText', 'insertFromComposition']);

/** A key the input method has taken: what it commits comes as input. */
const IME_KEY_CODE = 229;

/** One character typed without Ctrl, Alt or Meta: the platform's text entry makes it. */
function typesText(event: KeyboardEvent): boolean {
  return !event.ctrlKey && !event.altKey && !event.metaKey && [...event.key].length === 1;
}

/** Routes typed input of `term` as above; the undo removes the listener it adds. */
export function routeTypedInput(term: Terminal): Undo {
  const area = term.textarea;
  const element = term.element;
  if (!area || !element) return () => {};
  term.attachCustomKeyEventHandler((event) => {
    if (event.type === 'keypress') return !typesText(event);
    if (event.type !== 'keydown') return true;
    if (event.keyCode === IME_KEY_CODE) return false;
    const bytes = keyBytes(event, term.modes.applicationCursorKeysMode);
    if (bytes !== null) {
      event.preventDefault();
      term.input(bytes, true);
      return false;
    }
    return !typesText(event);
  });
  return listen(
    element,
    'input',
    (event) => {
      const { inputType, data } = event as InputEvent;
      if (event.target !== area || !COMMITS.has(inputType)) return;
      event.stopPropagation();
      area.value = '';
      if (data) term.input(data, true);
    },
    true,
  );
}
