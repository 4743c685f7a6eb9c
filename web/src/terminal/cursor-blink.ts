// A focused terminal's cursor, blinked by a half-second timer: the component's endless CSS blink
// (turned off by the stylesheet) keeps the web view redrawing about fifty times a second. Every
// redraw of the rows (keys, output, focus) shows the cursor and starts the blink again.
import type { Terminal } from '@xterm/xterm';

import { Disposables, listen, type Undo } from '../lifecycle';

/** The component's animation shows the cursor for the first half of each second. */
export const BLINK_HALF_MS = 500;
/** Set on a blinking cursor's cell while it is in the hidden half of a blink. */
export const CURSOR_HIDDEN_CLASS = 'cursor-blink-hidden';

/** Blinks the terminal's cursor from now on; returns the function that stops it, the cursor shown. */
export function blinkCursor(term: Pick<Terminal, 'element' | 'textarea' | 'onRender'>): Undo {
  const owned = new Disposables();
  const rows = term.element?.querySelector<HTMLElement>('.xterm-rows');
  const input = term.textarea;
  if (!rows || !input) return () => owned.dispose();
  // The component marks a cursor as blinking only while the terminal has the focus and the blink is
  // on (the setting, or the program's request), so no timer runs otherwise. It makes a new cell
  // whenever it redraws the cursor's row.
  const blinkingCursor = () => rows.querySelector<HTMLElement>('.xterm-cursor-blink');
  let cancelTick: Undo | null = null;

  const show = () => {
    cancelTick?.();
    cancelTick = null;
    rows.querySelector(`.${CURSOR_HIDDEN_CLASS}`)?.classList.remove(CURSOR_HIDDEN_CLASS);
  };
  const tick = () => {
    cancelTick = null;
    const cursor = blinkingCursor();
    if (!cursor) {
      show();
      return;
    }
    // On the cursor's own cell: a class on the rows would restyle every cell of the screen.
    cursor.classList.toggle(CURSOR_HIDDEN_CLASS);
    cancelTick = owned.timeout(tick, BLINK_HALF_MS);
  };
  const restart = () => {
    show();
    if (blinkingCursor()) cancelTick = owned.timeout(tick, BLINK_HALF_MS);
  };

  owned.add(show);
  // The component redraws the cursor's row on focus and blur before these listeners run.
  owned.add(listen(input, 'focus', restart));
  owned.add(listen(input, 'blur', restart));
  const rendered = term.onRender(restart);
  owned.add(() => rendered.dispose());
  restart();
  return () => owned.dispose();
}
