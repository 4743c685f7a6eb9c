// @vitest-environment happy-dom
import '../support/xterm-mocks';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';

import { defaultSettings } from '../../../web/src/model/config';
import { LINK_PATTERN } from '../../../web/src/terminal/links';
import { ANSWER_BYTES, INPUT_RECENT_MS, LINK_OPEN_DELAY_MS } from '../../../web/src/terminal/terminal-instance';
import { MAX_WINDOW_BYTES } from '../../../web/src/terminal/output-window';
import { createTerminalPool, YIELD_HOLD_MS, type TerminalPool } from '../../../web/src/terminal/terminal-pool';
import { MAX_PIECE_BYTES } from '../../../web/src/terminal/write-pieces';
import { FakeFitAddon, FakeTerminal, FakeWebLinksAddon, sizedMount } from '../support/fake-xterm';
import { framesByHand, nextTask } from '../support/frames';
import { PASTE_PIECE_UNITS } from '../../../web/src/terminal/paste-text';
import { watchListeners } from '../support/listeners';

const DARK = { background: '#1a1b20', foreground: '#d8d5cd' };
const LIGHT = { background: '#f4f3ee', foreground: '#2c2d32' };

let frames: ReturnType<typeof framesByHand>;
let resizes: [string, number, number][];
let backend: { resize: Mock<(id: string, cols: number, rows: number) => Promise<void>>; openUrl: Mock<(url: string) => Promise<void>> };
let pool: TerminalPool;

function open(id: string, mount = sizedMount(800, 600), settings = defaultSettings()) {
  const onData = vi.fn();
  const onTitle = vi.fn();
  pool.create(id, mount, { settings, theme: DARK, onData, onTitle });
  return { term: FakeTerminal.all[FakeTerminal.all.length - 1], onData, onTitle, mount };
}

const bytes = (n: number, fill: number) => new Uint8Array(n).fill(fill);
/** The clock in whole milliseconds, from which a span added and taken again comes back exact. */
const wholeMs = () => Math.ceil(performance.now());

beforeEach(() => {
  FakeTerminal.all = [];
  FakeFitAddon.proposal = { cols: 100, rows: 30 };
  frames = framesByHand();
  resizes = [];
  backend = {
    resize: vi.fn(async (id: string, cols: number, rows: number) => {
      resizes.push([id, cols, rows]);
    }),
    openUrl: vi.fn(async () => {}),
  };
  pool = createTerminalPool(backend);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('creating a terminal', () => {
  it('sets the options, Unicode 11, opens in the mount and sends the fitted size', async () => {
    const { term, mount } = open('p1');
    expect(term.options).toMatchObject({
      fontSize: 14,
      cursorStyle: 'bar',
      cursorInactiveStyle: 'outline',
      scrollback: 100000,
      allowProposedApi: true,
      rightClickSelectsWord: false,
      smoothScrollDuration: 0,
      convertEol: false,
      theme: DARK,
    });
    expect(term.options.windowsPty).toBeUndefined();
    expect(term.unicode.activeVersion).toBe('11');
    expect(mount.contains(term.element)).toBe(true);
    await nextTask();
    expect(resizes).toEqual([['p1', 100, 30]]);
    open('p1');
    expect(FakeTerminal.all).toHaveLength(1);
  });

  it('routes typed, pasted and replayed input to onData once each, and titles only when non-empty', async () => {
    const { term, onData, onTitle } = open('p1');
    term.type('a');
    pool.paste('p1', 'pasted\nline');
    await nextTask();
    pool.replayInput('p1', 'again');
    pool.replayInput('p2', 'nowhere');
    expect(onData.mock.calls).toEqual([['a'], ['pasted\rline'], ['again']]);
    term.setTitle('');
    term.setTitle('vim');
    expect(onTitle.mock.calls).toEqual([['vim']]);
  });

  it('pastes in order, piece by piece, each once the one before is taken, and keeps typing behind the paste', async () => {
    const taken: (() => void)[] = [];
    const onData = vi.fn((_data: string) => new Promise<void>((resolve) => taken.push(resolve)));
    pool.create('p1', sizedMount(800, 600), { settings: defaultSettings(), theme: DARK, onData });
    const term = FakeTerminal.all[0];
    term.modes.bracketedPasteMode = true;
    const text = 'x'.repeat(PASTE_PIECE_UNITS * 2 + 5);
    pool.paste('p1', text);
    term.type('typed');
    const sent = () => onData.mock.calls.map(([data]) => data);
    for (let piece = 1; piece <= 3; piece++) {
      await nextTask();
      expect(sent()).toHaveLength(piece); // the next piece waits for this one
      taken.shift()?.();
    }
    await nextTask();
    expect(sent().join('')).toBe(`\x1b[200~${text}\x1b[201~typed`);
    expect(term.scrolledToBottom).toBe(1);
    taken.shift()?.();
    await nextTask();
    term.type('later'); // no paste going: at once
    expect(sent().at(-1)).toBe('later');
  });

  it('opens a clicked link once no double click can follow, never one a click selects, and swallows a refusal', async () => {
    vi.useFakeTimers();
    const { term, mount } = open('p1');
    const click = FakeWebLinksAddon.last?.handler as (event: MouseEvent, uri: string) => void;
    expect(FakeWebLinksAddon.last?.options?.urlRegex).toBe(LINK_PATTERN);
    expect(term.linkProviders).toHaveLength(1);
    backend.openUrl.mockRejectedValueOnce('refused');
    click(new MouseEvent('mouseup', { detail: 1 }), 'https://a.example/');
    vi.advanceTimersByTime(LINK_OPEN_DELAY_MS - 1);
    expect(backend.openUrl).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(backend.openUrl.mock.calls).toEqual([['https://a.example/']]);
    // A double click: its second press takes back the first click's opening; its release selects.
    click(new MouseEvent('mouseup', { detail: 1 }), 'https://b.example/');
    mount.dispatchEvent(new MouseEvent('mousedown', { detail: 2 }));
    click(new MouseEvent('mouseup', { detail: 2 }), 'https://b.example/');
    // A drag ends with the link selected.
    term.selection = 'https://b.example/';
    click(new MouseEvent('mouseup', { detail: 1 }), 'https://b.example/');
    vi.advanceTimersByTime(LINK_OPEN_DELAY_MS);
    expect(backend.openUrl).toHaveBeenCalledTimes(1);
  });

  it('refuses the wheel on the alternate screen only when altScreenWheel is off', () => {
    const off = open('p1', undefined, { ...defaultSettings(), altScreenWheel: false }).term;
    const on = open('p2', undefined, { ...defaultSettings(), altScreenWheel: true }).term;
    expect(on.wheelHandler).toBeNull();
    const wheel = new WheelEvent('wheel');
    expect(off.wheelHandler?.(wheel)).toBe(true);
    off.buffer.active.type = 'alternate';
    expect(off.wheelHandler?.(wheel)).toBe(false);
    pool.applySettings({ ...defaultSettings(), altScreenWheel: false }, DARK);
    expect(on.wheelHandler).toBeNull();
  });
});

/** What the terminal was given since the last call, joined. */
function takeWritten(term: FakeTerminal): Uint8Array {
  const pieces = term.writes.splice(0);
  const joined = new Uint8Array(pieces.reduce((n, piece) => n + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    joined.set(piece, at);
    at += piece.length;
  }
  return joined;
}

describe('output batching', () => {
  it('writes whole arrays up to the frame budget each frame, in order', () => {
    const { term } = open('p1');
    pool.write('p1', bytes(200000, 1));
    pool.write('p1', bytes(200000, 2));
    pool.write('p1', bytes(200000, 3));
    expect(frames.pending).toBe(1);
    frames.runFrame();
    const first = takeWritten(term);
    expect(first.length).toBe(400000);
    expect([first[0], first[199999], first[200000], first[399999]]).toEqual([1, 1, 2, 2]);
    frames.runFrame();
    const second = takeWritten(term);
    expect(second.length).toBe(200000);
    expect([second[0], second[199999]]).toEqual([3, 3]);
    expect(frames.pending).toBe(0);
  });

  it('writes a batch in one write with nobody at work, and in pieces for a while after a key or a click', () => {
    const { term } = open('p1');
    const batch = () => {
      pool.write('p1', bytes(200000, 1));
      pool.write('p1', bytes(200000, 2));
      frames.runFrame();
      const handed = term.writes.length;
      term.parseAll();
      return { handed, writes: term.writes.splice(0) };
    };
    expect(batch().writes.map((w) => w.length)).toEqual([400000]);
    const clock = vi.spyOn(performance, 'now');
    try {
      let now = wholeMs();
      for (const input of [new KeyboardEvent('keydown', { key: 'a' }), new MouseEvent('mousedown')]) {
        now += 10 * INPUT_RECENT_MS;
        clock.mockReturnValue(now);
        document.body.dispatchEvent(new KeyboardEvent('keyup', { key: 'a' })); // only presses count
        expect(batch().writes).toHaveLength(1);
        document.body.dispatchEvent(input);
        clock.mockReturnValue(now + INPUT_RECENT_MS - 1);
        const { handed, writes: pieces } = batch();
        expect(handed).toBe(1); // each piece once the one before is parsed
        expect(pieces).toHaveLength(Math.ceil(400000 / MAX_PIECE_BYTES));
        expect(pieces.every((piece) => piece.length <= MAX_PIECE_BYTES)).toBe(true);
        expect([pieces[0][0], pieces.at(-1)?.at(-1)]).toEqual([1, 2]);
        clock.mockReturnValue(now + INPUT_RECENT_MS);
        expect(batch().writes).toHaveLength(1);
      }
    } finally {
      clock.mockRestore();
    }
  });

  it('writes one array larger than the budget whole in one frame, and a small one as it is', () => {
    const { term } = open('p1');
    const big = new Uint8Array(600000).map((_, i) => i % 251);
    pool.write('p1', big);
    frames.runFrame();
    const written = takeWritten(term);
    // Compared byte by byte here: a deep equality of 600000 elements takes the matcher seconds.
    expect(written.length === big.length && written.every((byte, i) => byte === big[i])).toBe(true);
    expect(frames.pending).toBe(0);
    const small = bytes(100, 9);
    pool.write('p1', small);
    frames.runFrame();
    expect(term.writes).toEqual([small]);
  });

  it('drops output for a pane without a live terminal and cancels a destroyed one\'s frame', () => {
    pool.write('never', bytes(10, 1));
    expect(frames.pending).toBe(0);
    const { term } = open('p1');
    pool.write('p1', bytes(10, 1));
    pool.dispose('p1');
    expect(frames.pending).toBe(0);
    pool.write('p1', bytes(10, 1));
    frames.runFrame();
    expect(term.writes).toEqual([]);
    expect(term.disposed).toBe(true);
    expect(pool.has('p1')).toBe(false);
  });

  it('keeps taking output in on a timer while the page is hidden, and on frames once shown', () => {
    let hidden = false;
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    const toggle = (value: boolean) => {
      hidden = value;
      document.dispatchEvent(new Event('visibilitychange'));
    };
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const { term } = open('p1');
      pool.write('p1', bytes(300000, 1));
      pool.write('p1', bytes(10, 2));
      toggle(true); // the frame asked for while shown would never come
      expect(frames.pending).toBe(0);
      vi.advanceTimersToNextTimer(); // the first array reaches the frame budget
      expect(takeWritten(term).length).toBe(300000);
      vi.advanceTimersToNextTimer();
      expect(takeWritten(term)).toEqual(bytes(10, 2));
      expect(vi.getTimerCount()).toBe(0);
      pool.write('p1', bytes(5, 3));
      toggle(false);
      expect(frames.pending).toBe(1);
      frames.runFrame();
      expect(takeWritten(term)).toEqual(bytes(5, 3));
    } finally {
      vi.useRealTimers();
      delete (document as { hidden?: boolean }).hidden;
    }
  });
});

describe('acknowledging output to the host', () => {
  let acks: [string, number][];
  beforeEach(() => {
    acks = [];
    pool = createTerminalPool({
      ...backend,
      acknowledgeOutput: async (id: string, n: number) => {
        acks.push([id, n]);
      },
    });
  });

  it('acknowledges each frame\'s batch once the terminal has parsed its last piece', () => {
    const { term } = open('p1');
    // The clock stands still: the user stays at work for the whole test, however slow the machine.
    const clock = vi.spyOn(performance, 'now').mockReturnValue(wholeMs());
    try {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' })); // batches now go in pieces
      for (let i = 0; i < 3; i++) pool.write('p1', bytes(200000, i));
      frames.runFrame();
      frames.runFrame();
      expect(acks).toEqual([]);
      const firstBatchPieces = Math.ceil(400000 / MAX_PIECE_BYTES);
      for (let piece = 1; piece < firstBatchPieces; piece++) term.parse(1);
      expect(acks).toEqual([]);
      term.parse(1);
      expect(acks).toEqual([['p1', 400000]]);
      term.parseAll();
      expect(acks).toEqual([
        ['p1', 400000],
        ['p1', 200000],
      ]);
    } finally {
      clock.mockRestore();
    }
  });

  it('writes what is left of a batch in one write once the user has stopped, and a newer batch behind it', () => {
    const { term } = open('p1');
    const clock = vi.spyOn(performance, 'now');
    try {
      const now = wholeMs();
      clock.mockReturnValue(now);
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
      pool.write('p1', bytes(40000, 1));
      frames.runFrame();
      clock.mockReturnValue(now + INPUT_RECENT_MS);
      pool.write('p1', bytes(5, 2));
      frames.runFrame();
      expect(term.writes).toHaveLength(1);
      term.parseAll();
      expect(term.writes.map((w) => w.length)).toEqual([MAX_PIECE_BYTES, 40000 - MAX_PIECE_BYTES, 5]);
      const written = takeWritten(term);
      expect([written.length, written[39999], written[40000], written[40004]]).toEqual([40005, 1, 2, 2]);
      expect(acks).toEqual([
        ['p1', 40000],
        ['p1', 5],
      ]);
    } finally {
      clock.mockRestore();
    }
  });

  it('acknowledges output it drops: no live terminal, or queued and unparsed when destroyed', () => {
    pool.write('never', bytes(10, 1));
    const { term } = open('p1');
    pool.write('p1', bytes(300000, 1));
    pool.write('p1', bytes(5, 2));
    frames.runFrame();
    pool.write('p1', bytes(7, 3));
    pool.dispose('p1');
    term.parseAll(); // a parse the destroyed terminal still reports adds nothing
    pool.write('p1', bytes(3, 4));
    expect(acks).toEqual([
      ['never', 10],
      ['p1', 300012],
      ['p1', 3],
    ]);
  });

  it('tells the host the window of output a session may have on its way, at first the largest', () => {
    const windows: (number | undefined)[] = [];
    pool = createTerminalPool({
      ...backend,
      acknowledgeOutput: async (_id: string, _n: number, window?: number) => {
        windows.push(window);
      },
    });
    const { term } = open('p1');
    pool.write('p1', bytes(1000, 1));
    frames.runFrame();
    term.parseAll();
    expect(windows).toEqual([MAX_WINDOW_BYTES]);
  });
});

describe('the pane typed into', () => {
  /** Two panes with output queued for both, and a key typed into the first at the clock's `now`. */
  function typedInto(now: number) {
    const first = open('p1');
    const second = open('p2');
    vi.spyOn(performance, 'now').mockReturnValue(now);
    first.mount.querySelector('div')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'c', ctrlKey: true, bubbles: true }));
    pool.write('p1', bytes(1000, 1));
    pool.write('p2', bytes(1000, 2));
    frames.runFrame();
    return { first: first.term, second: second.term };
  }

  it('has its output go first: the others wait until it has parsed what it had', () => {
    const { first, second } = typedInto(wholeMs());
    expect(first.writes).toHaveLength(1);
    expect(second.writes).toHaveLength(0);
    frames.runFrame();
    expect(second.writes).toHaveLength(0);
    first.parseAll();
    frames.runFrame();
    expect(second.writes).toHaveLength(1);
  });

  it('holds the others no longer than YIELD_HOLD_MS at a time, nor once the user has stopped', () => {
    const now = wholeMs();
    const clock = vi.spyOn(performance, 'now');
    const { second } = typedInto(now);
    clock.mockReturnValue(now + YIELD_HOLD_MS - 1);
    frames.runFrame();
    expect(second.writes).toHaveLength(0);
    clock.mockReturnValue(now + YIELD_HOLD_MS);
    frames.runFrame();
    expect(second.writes).toHaveLength(1);
    second.parseAll();
    clock.mockReturnValue(now + YIELD_HOLD_MS + 1);
    pool.write('p2', bytes(10, 3));
    frames.runFrame();
    expect(second.writes).toHaveLength(1);
    // Once the key is no longer recent, the hold ends, though it began less than YIELD_HOLD_MS ago.
    clock.mockReturnValue(now + INPUT_RECENT_MS);
    frames.runFrame();
    expect(second.writes).toHaveLength(2);
  });

  it('takes the answer to its key in at once, and more output, or output later on, at the next frame', () => {
    const now = wholeMs();
    const clock = vi.spyOn(performance, 'now').mockReturnValue(now);
    const { term, mount } = open('p1');
    mount.querySelector('div')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }));
    pool.write('p1', bytes(1, 1));
    expect(term.writes).toHaveLength(1);
    // More while the echo is still being parsed, or more than an answer, waits for the frame.
    pool.write('p1', bytes(1, 2));
    term.parseAll();
    pool.write('p1', bytes(ANSWER_BYTES + 1, 3));
    expect(term.writes).toHaveLength(1);
    frames.runFrame();
    expect(term.writes).toHaveLength(2);
    term.parseAll();
    clock.mockReturnValue(now + INPUT_RECENT_MS);
    pool.write('p1', bytes(1, 4));
    expect(term.writes).toHaveLength(2);
  });

  it('is not held up by keys typed outside the terminals', () => {
    open('p1');
    const second = open('p2').term;
    vi.spyOn(performance, 'now').mockReturnValue(wholeMs());
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }));
    pool.write('p1', bytes(1000, 1));
    pool.write('p2', bytes(1000, 2));
    frames.runFrame();
    expect(second.writes).toHaveLength(1);
  });
});

describe('the page\'s listeners', () => {
  it('are attached once for all terminals and none of them remains after disposeAll', () => {
    const listeners = watchListeners({ window, document });
    try {
      open('p1');
      open('p2');
      const watched = ['document:visibilitychange', 'window:keydown', 'window:mousedown'];
      expect(listeners.live).toEqual(watched);
      pool.disposeAll();
      expect(listeners.live).toEqual([]);
      expect([pool.has('p1'), pool.has('p2')]).toEqual([false, false]);
      open('p3'); // a terminal made afterwards watches the page again
      expect(listeners.live).toEqual(watched);
      pool.disposeAll();
      expect(listeners.live).toEqual([]);
    } finally {
      vi.restoreAllMocks();
    }
  });
});

describe('fitting and resize requests', () => {
  it.each([
    ['a mount 5 pixels wide', 5, 600],
    ['a mount 7 pixels high', 800, 7],
  ])('does not fit %s', async (_name, w, h) => {
    open('p1', sizedMount(w, h));
    pool.refitAll();
    await nextTask();
    expect(resizes).toEqual([]);
  });

  it.each([
    [{ cols: 1, rows: 0 }, [2, 1]],
    [{ cols: 120.9, rows: 40.2 }, [120, 40]],
  ])('sends the proposal %o as %o', async (proposal, sent) => {
    FakeFitAddon.proposal = proposal;
    open('p1');
    await nextTask();
    expect(resizes).toEqual([['p1', ...sent]]);
  });

  it('sends nothing for an unchanged grid or an unusable proposal', async () => {
    open('p1');
    await nextTask();
    pool.fitPane('p1');
    FakeFitAddon.proposal = { cols: Number.NaN, rows: 10 };
    pool.fitPane('p1');
    FakeFitAddon.proposal = undefined;
    pool.refitAll();
    await nextTask();
    expect(resizes).toEqual([['p1', 100, 30]]);
  });

  it('chains a pane\'s resize requests, going on after a failure, and drops them on destroy', async () => {
    const answers: (() => void)[] = [];
    backend.resize.mockImplementation(
      (id: string, cols: number, rows: number) =>
        new Promise<void>((resolve, reject) => {
          resizes.push([id, cols, rows]);
          answers.push(cols === 100 ? () => reject('busy') : resolve);
        }),
    );
    open('p1');
    FakeFitAddon.proposal = { cols: 90, rows: 20 };
    pool.fitPane('p1');
    FakeFitAddon.proposal = { cols: 70, rows: 20 };
    pool.fitPane('p1');
    await nextTask();
    expect(resizes).toEqual([['p1', 100, 30]]);
    answers[0]();
    await nextTask();
    expect(resizes).toEqual([['p1', 100, 30], ['p1', 90, 20]]);
    pool.dispose('p1');
    answers[1]();
    await nextTask();
    expect(resizes).toHaveLength(2);
  });

  it('debounces scheduled fits per pane', async () => {
    vi.useFakeTimers();
    try {
      open('p1');
      FakeFitAddon.proposal = { cols: 50, rows: 10 };
      pool.scheduleFit('p1', 60);
      vi.advanceTimersByTime(40);
      pool.scheduleFit('p1', 60);
      vi.advanceTimersByTime(59);
      expect(FakeTerminal.all[0].cols).toBe(100);
      vi.advanceTimersByTime(1);
      expect(FakeTerminal.all[0].cols).toBe(50);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('settings', () => {
  it('redraws on a colour change only, and makes every terminal send its size', async () => {
    const a = open('p1').term;
    const b = open('p2').term;
    await nextTask();
    resizes.length = 0;
    pool.applySettings({ ...defaultSettings(), cursorStyle: 'block', padding: 12 }, DARK);
    expect([a.refreshes, b.refreshes]).toEqual([0, 0]);
    expect(a.options.cursorStyle).toBe('block');
    expect(document.documentElement.style.getPropertyValue('--term-padding')).toBe('12px');
    pool.applySettings({ ...defaultSettings(), fontSize: 16 }, LIGHT);
    expect([a.refreshes, b.refreshes, a.atlasClears]).toEqual([1, 1, 1]);
    expect(a.options).toMatchObject({ fontSize: 16, theme: LIGHT });
    await nextTask();
    expect(resizes).toEqual([
      ['p1', 100, 30],
      ['p2', 100, 30],
      ['p1', 100, 30],
      ['p2', 100, 30],
    ]);
  });

  it('rebuilds terminals for a new scrollback, keeping input route, title callback and mount', () => {
    const first = open('p1');
    pool.rebuildForScrollback(100000);
    expect(FakeTerminal.all).toHaveLength(1);

    pool.applySettings({ ...defaultSettings(), altScreenWheel: false }, LIGHT);
    pool.rebuildForScrollback(5000);
    expect(first.term.disposed).toBe(true);
    const rebuilt = FakeTerminal.all[1];
    expect(rebuilt.options).toMatchObject({ scrollback: 5000, theme: LIGHT });
    expect(rebuilt.wheelHandler).toBeTypeOf('function');
    expect(first.mount.contains(rebuilt.element)).toBe(true);
    expect(pool.get('p1')).toBe(rebuilt);
    rebuilt.type('ls\r');
    first.term.type('stale'); // the old terminal's late input goes nowhere
    expect(first.onData.mock.calls).toEqual([['ls\r']]);
    rebuilt.setTitle('top');
    expect(first.onTitle).toHaveBeenCalledWith('top');
    pool.dispose('p1');
    pool.replayInput('p1', 'x');
    expect(first.onData).toHaveBeenCalledTimes(1);
  });
});
