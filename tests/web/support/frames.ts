// Animation frames and time for the page's code in tests: frames run by hand one at a time, or
// frames as zero-delay timers on fake timers that `settle` moves on.
import { vi } from 'vitest';

/** Resolves on real timers once the tasks queued before it, and the promise chains they start, have run. */
export const nextTask = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

/** Manual animation frames: `runFrame` runs the callbacks queued so far. */
export function manualFrames() {
  let queued = new Map<number, FrameRequestCallback>();
  let next = 1;
  return {
    request(cb: FrameRequestCallback): number {
      queued.set(next, cb);
      return next++;
    },
    cancel(handle: number) {
      queued.delete(handle);
    },
    get pending() {
      return queued.size;
    },
    runFrame() {
      const now = queued;
      queued = new Map();
      for (const cb of now.values()) cb(0);
    },
  };
}

/** Puts `manualFrames` in place of the page's animation frames; returns them to run. */
export function framesByHand(): ReturnType<typeof manualFrames> {
  const frames = manualFrames();
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.request(cb));
  vi.stubGlobal('cancelAnimationFrame', (h: number) => frames.cancel(h));
  return frames;
}

/**
 * Fake timers, with the page's animation frames as zero-delay timers among them. The fake clock
 * also follows the real one, so that a step awaited whole, which waits for its frames, ends.
 */
export function framesOnFakeTimers(): void {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => setTimeout(() => cb(0), 0));
  vi.stubGlobal('cancelAnimationFrame', (h: number) => clearTimeout(h));
}

/**
 * How far `settle` moves the fake clock: past every chain of frames and zero-delay timers that one
 * step starts (each link takes a millisecond), short of the first toast's end and the heartbeat.
 */
const SETTLE_MS = 100;

/** Runs the frames, timers and promise chains that a step started, on `framesOnFakeTimers`. */
export async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(SETTLE_MS);
}
