// Listeners on the window and the document, tracked as the DOM matches them: a removal takes the
// listener added with the same type, function and capture flag, and no other.
import { vi } from 'vitest';

interface Entry {
  target: string;
  type: string;
  listener: EventListenerOrEventListenerObject;
  capture: boolean;
}

const captureOf = (options?: boolean | EventListenerOptions) =>
  typeof options === 'boolean' ? options : options?.capture === true;

/**
 * Watches the listeners added to `targets` from now on (named by their keys); `live` lists those
 * still attached as "target:type" texts, sorted. The spies go with `vi.restoreAllMocks`.
 */
export function watchListeners(targets: Record<string, EventTarget>): { readonly live: string[] } {
  const entries: Entry[] = [];
  for (const [name, target] of Object.entries(targets)) {
    const add = target.addEventListener.bind(target);
    const remove = target.removeEventListener.bind(target);
    vi.spyOn(target, 'addEventListener').mockImplementation((type, listener, options) => {
      const capture = captureOf(options);
      const known = entries.some((e) => e.target === name && e.type === type && e.listener === listener && e.capture === capture);
      if (listener && !known) entries.push({ target: name, type, listener, capture });
      add(type, listener, options);
    });
    vi.spyOn(target, 'removeEventListener').mockImplementation((type, listener, options) => {
      const capture = captureOf(options);
      const at = entries.findIndex((e) => e.target === name && e.type === type && e.listener === listener && e.capture === capture);
      if (at >= 0) entries.splice(at, 1);
      remove(type, listener, options);
    });
  }
  return {
    get live() {
      return entries.map((e) => `${e.target}:${e.type}`).sort();
    },
  };
}
