// Chooses the page's back end once: the host's adapter inside the desktop program, the browser
// preview anywhere else. Nothing else in the page knows which one it has.
import { HostBackend } from './host';
import { PreviewBackend } from './preview';
import type { Backend } from './types';

export { base64ToBytes } from './base64';
export type * from './types';

/** True when the page is served by the host, which injects its bridge object into every page. */
export function hasHostBridge(): boolean {
  return typeof window !== 'undefined' && window.__tarnwickBridge != null;
}

let chosen: Promise<Backend> | null = null;

/** The one shared adapter promise; the first call decides which adapter it is. */
export function getBackend(): Promise<Backend> {
  chosen ??= hasHostBridge() ? HostBackend.load() : Promise.resolve(new PreviewBackend());
  return chosen;
}
