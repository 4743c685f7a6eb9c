// Page side of the clipboard plug-in: plain text on the system clipboard.
import type { HostBridge } from './core';

function call<T>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
  const host: HostBridge | undefined = window.__tarnwickBridge;
  if (!host) return Promise.reject('the host bridge is not available');
  return host.invoke(`clipboard.${operation}`, args) as Promise<T>;
}

/** The clipboard's text; rejects when it holds none. */
export function readText(): Promise<string> {
  return call<string>('readText');
}

/** Resolves once the system clipboard holds `text`. */
export async function writeText(text: string): Promise<void> {
  await call<null>('writeText', { text });
}
