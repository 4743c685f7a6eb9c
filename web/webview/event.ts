// Page side of the web-view layer's events: listen to host events (the returned function ends the
// subscription) and emit events to every listener.
import type { HostEventBridge } from './core';

export interface HostEvent<T> {
  event: string;
  payload: T;
}

/** Ends one subscription; later calls do nothing. */
export type UnlistenFn = () => void;

function bridge(): HostEventBridge | undefined {
  return window.__tarnwickBridge as HostEventBridge | undefined;
}

/** Subscribes to a named host event; resolves to a function that ends this subscription only. */
export function listen<T>(event: string, handler: (event: HostEvent<T>) => void): Promise<UnlistenFn> {
  const host = bridge();
  if (!host) return Promise.reject('the host bridge is not available');
  return host.listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** Emits a named event to every listener. */
export function emit(event: string, payload?: unknown): Promise<void> {
  const host = bridge();
  if (!host) return Promise.reject('the host bridge is not available');
  return host.emit(event, payload);
}
