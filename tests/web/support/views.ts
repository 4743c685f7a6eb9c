// Small builders shared by the view tests.
import type { PaneRuntime } from '../../../web/src/store';

/** A live pane's runtime record with the given fields. */
export function paneRuntime(id: string, fields: Partial<PaneRuntime> = {}): PaneRuntime {
  return { id, exited: false, ready: true, pid: 1, shell: 'bash', title: null, titleAuto: true, cwd: null, ...fields };
}

/** Dispatches a cancelable key press that bubbles; returns it to read `defaultPrevented`. */
export function keyDown(target: Element, key: string, shiftKey = false): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}
