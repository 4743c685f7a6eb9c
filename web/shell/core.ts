// Page side of the shell layer's command bridge: invoke a named command of the host.

/** The object the host injects into every page it serves. */
export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __tarnwickBridge?: HostBridge;
  }
}

/** Invokes a command with one argument object; resolves with its reply, rejects with its error text. */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__tarnwickBridge;
  if (!bridge) return Promise.reject('the host bridge is not available');
  return bridge.invoke(command, args) as Promise<T>;
}
