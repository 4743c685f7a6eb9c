// Page side of the dialog plug-in: the native directory and file picker.
import type { HostBridge } from './core';

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  title?: string;
}

/** Resolves with the chosen path (a list of them with `multiple`), or null when the user cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  const host: HostBridge | undefined = window.__tarnwickBridge;
  if (!host) return Promise.reject('the host bridge is not available');
  return host.invoke('dialog.open', { options }) as Promise<string | string[] | null>;
}
