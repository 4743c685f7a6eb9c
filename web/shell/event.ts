// Page side of the shell layer's events: listen to, stop listening to and emit named events.

export interface HostEvent<T> {
  event: string;
  payload: T;
}

/** Subscribes to a named host event; resolves to a function that ends the subscription. */
export async function listen<T>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => void> {
  void event;
  void handler;
  throw new Error('events are not available yet');
}

/** Emits a named event to every listener. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  void event;
  void payload;
  throw new Error('events are not available yet');
}
