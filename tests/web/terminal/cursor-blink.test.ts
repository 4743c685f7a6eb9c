// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { BLINK_HALF_MS, CURSOR_HIDDEN_CLASS, blinkCursor } from '../../../web/src/terminal/cursor-blink';

/** What the terminal component builds: rows holding the cursor's cell, its input field, its render event. */
function terminal(blinking: boolean) {
  const element = document.createElement('div');
  const rows = document.createElement('div');
  rows.className = 'xterm-rows';
  const cursor = document.createElement('span');
  const textarea = document.createElement('textarea');
  rows.append(cursor);
  element.append(rows, textarea);
  const renders = new Set<() => void>();
  const setBlinking = (on: boolean) => {
    cursor.className = on ? 'xterm-cursor xterm-cursor-blink xterm-cursor-bar' : 'xterm-cursor xterm-cursor-bar';
  };
  setBlinking(blinking);
  const term = {
    element,
    textarea,
    onRender: (listener: () => void) => {
      renders.add(listener);
      return { dispose: () => renders.delete(listener) };
    },
  };
  return {
    term: term as unknown as Parameters<typeof blinkCursor>[0],
    hidden: () => rows.querySelector(`.${CURSOR_HIDDEN_CLASS}`) !== null,
    render: () => renders.forEach((listener) => listener()),
    setBlinking,
    textarea,
    renders,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the blinking cursor', () => {
  it('hides and shows the cursor every half second, and shows it again at once on every redraw', () => {
    const t = terminal(true);
    blinkCursor(t.term);
    const seen: boolean[] = [];
    for (let i = 0; i < 4; i++) {
      vi.advanceTimersByTime(BLINK_HALF_MS - 1);
      seen.push(t.hidden());
      vi.advanceTimersByTime(1);
      seen.push(t.hidden());
    }
    expect(seen).toEqual([false, true, true, false, false, true, true, false]);
    vi.advanceTimersByTime(BLINK_HALF_MS);
    expect(t.hidden()).toBe(true);
    t.render();
    expect(t.hidden()).toBe(false);
    vi.advanceTimersByTime(BLINK_HALF_MS - 1);
    expect(t.hidden()).toBe(false);
    vi.advanceTimersByTime(1);
    expect(t.hidden()).toBe(true);
  });

  it('runs no timer while no cursor blinks: unfocused, blink off, or ended between two ticks', () => {
    const t = terminal(false);
    blinkCursor(t.term);
    expect(vi.getTimerCount()).toBe(0);
    t.setBlinking(true);
    t.textarea.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(BLINK_HALF_MS);
    expect(t.hidden()).toBe(true);
    // The component redraws the cursor without its blink before the field's blur reaches the listeners.
    t.setBlinking(false);
    t.textarea.dispatchEvent(new Event('blur'));
    expect([t.hidden(), vi.getTimerCount()]).toEqual([false, 0]);
    t.setBlinking(true);
    t.render();
    vi.advanceTimersByTime(BLINK_HALF_MS);
    t.setBlinking(false);
    vi.advanceTimersByTime(BLINK_HALF_MS);
    expect([t.hidden(), vi.getTimerCount()]).toEqual([false, 0]);
  });

  it('stops for good when stopped, with the cursor shown', () => {
    const t = terminal(true);
    const stop = blinkCursor(t.term);
    vi.advanceTimersByTime(BLINK_HALF_MS);
    stop();
    t.textarea.dispatchEvent(new Event('focus'));
    expect([t.hidden(), vi.getTimerCount(), t.renders.size]).toEqual([false, 0, 0]);
  });
});
