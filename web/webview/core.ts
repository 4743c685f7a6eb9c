// Page side of the web-view layer's command bridge: invoke a named command of the host. The host
// injects the bridge object into its own page before any script runs; in any other page it is
// missing and every call rejects.

/** The object the host injects into every page it serves: what the page detects the host by. */
export interface HostBridge {
  /** Resolves with the command's reply, or rejects with its error text. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

/** The injected object's event side, used by the event module. */
export interface HostEventBridge extends HostBridge {
  /** Subscribes to a named host event; resolves to the function that ends the subscription. */
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<() => void>;
  /** Emits a named event to every listener of every window. */
  emit(event: string, payload?: unknown): Promise<void>;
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
