// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { Disposables, listen } from '../../web/src/lifecycle';

afterEach(() => {
  vi.useRealTimers();
});

describe('listen', () => {
  it('removes exactly the listener it added, with its capture flag', () => {
    const seen: string[] = [];
    const stop = listen(window, 'keydown', () => seen.push('capture'), true);
    listen(window, 'keydown', () => seen.push('bubble'));
    stop();
    stop();
    window.dispatchEvent(new KeyboardEvent('keydown'));
    expect(seen).toEqual(['bubble']);
  });
});

describe('Disposables', () => {
  it('ends what it holds once, latest first, and ends at once what comes after', () => {
    const ended: string[] = [];
    const owned = new Disposables();
    owned.add(() => ended.push('first'));
    const second = owned.add(() => ended.push('second'));
    owned.add(() => ended.push('third'));
    second();
    owned.dispose();
    owned.dispose();
    expect(ended).toEqual(['second', 'third', 'first']);
    owned.add(() => ended.push('late'));
    expect(ended.at(-1)).toBe('late');
  });

  it('runs timers and frames unless ended first, and starts none once disposed', () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal('cancelAnimationFrame', (h: number) => delete frames[h - 1]);
    try {
      const ran: string[] = [];
      const owned = new Disposables();
      owned.timeout(() => ran.push('timer'), 10);
      const cancel = owned.timeout(() => ran.push('cancelled'), 10);
      owned.frame(() => ran.push('frame'));
      owned.frame(() => ran.push('ended with the holder'));
      cancel();
      vi.advanceTimersByTime(10);
      frames[0](0);
      owned.dispose();
      owned.timeout(() => ran.push('after dispose'), 0);
      owned.frame(() => ran.push('after dispose'));
      vi.advanceTimersByTime(10);
      frames.forEach((cb) => cb(0));
      expect(ran).toEqual(['timer', 'frame']);
      expect(frames).toHaveLength(2);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('repeats an interval until it is ended or the holder is disposed', () => {
    vi.useFakeTimers();
    const ticks = { ended: 0, disposed: 0 };
    const owned = new Disposables();
    const end = owned.interval(() => ticks.ended++, 10);
    owned.interval(() => ticks.disposed++, 10);
    vi.advanceTimersByTime(30);
    end();
    vi.advanceTimersByTime(20);
    owned.dispose();
    owned.interval(() => ticks.disposed++, 10);
    vi.advanceTimersByTime(50);
    expect(ticks).toEqual({ ended: 3, disposed: 5 });
    expect(vi.getTimerCount()).toBe(0);
  });
});
