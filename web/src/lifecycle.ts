// Ownership of what a unit starts: every listener, timer and animation frame gives back the
// function that ends it, and a holder ends all of them at once when its owner goes away.

/** Ends one thing that was started; calling it again does nothing. */
export type Undo = () => void;

type Options = boolean | AddEventListenerOptions;
/** A target's events by name: the window's or the document's, else any event. */
type EventsOf<T> = T extends Window ? WindowEventMap : T extends Document ? DocumentEventMap : Record<string, Event>;

/** Adds an event listener; returns the function that removes it again. */
export function listen<T extends EventTarget, K extends keyof EventsOf<T> & string>(
  target: T,
  type: K,
  handler: (event: EventsOf<T>[K]) => void,
  options?: Options,
): Undo;
export function listen(target: EventTarget, type: string, handler: (event: Event) => void, options?: Options): Undo;
export function listen(target: EventTarget, type: string, handler: (event: Event) => void, options?: Options): Undo {
  target.addEventListener(type, handler, options);
  return () => target.removeEventListener(type, handler, options);
}

const ended: Undo = () => {};

/**
 * Holds the undo functions of what its owner started and runs them all on `dispose`. An undo
 * leaves the holder once it has run, so a timer that fired or a listener removed early is not
 * kept; whatever is added after `dispose` is ended at once, and timers are then not started.
 */
export class Disposables {
  private readonly undos = new Set<Undo>();
  private disposed = false;

  /** Keeps `undo` until it is run or the holder is disposed; returns the function that runs it. */
  add(undo: Undo): Undo {
    const entry: Undo = () => {
      if (this.undos.delete(entry)) undo();
    };
    this.undos.add(entry);
    if (this.disposed) entry();
    return entry;
  }

  /** Runs `run` once after `ms` milliseconds unless ended first. */
  timeout(run: () => void, ms: number): Undo {
    if (this.disposed) return ended;
    const handle = setTimeout(() => {
      end();
      run();
    }, ms);
    const end = this.add(() => clearTimeout(handle));
    return end;
  }

  /** Runs `run` every `ms` milliseconds until ended. */
  interval(run: () => void, ms: number): Undo {
    if (this.disposed) return ended;
    const handle = setInterval(run, ms);
    return this.add(() => clearInterval(handle));
  }

  /** Runs `run` in the next animation frame unless ended first. */
  frame(run: () => void): Undo {
    if (this.disposed) return ended;
    const handle = requestAnimationFrame(() => {
      end();
      run();
    });
    const end = this.add(() => cancelAnimationFrame(handle));
    return end;
  }

  /** Ends everything held, the latest first. */
  dispose(): void {
    this.disposed = true;
    for (const entry of [...this.undos].reverse()) entry();
  }
}
