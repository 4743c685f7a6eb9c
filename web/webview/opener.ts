// Page side of the opener plug-in: open an address with the system's default program, as far
// as the window's scope admits it.
import type { HostBridge } from './core';

export async function openUrl(url: string): Promise<void> {
  const host: HostBridge | undefined = window.__tarnwickBridge;
  if (!host) throw 'the host bridge is not available';
  await host.invoke('opener.open', { url });
}
