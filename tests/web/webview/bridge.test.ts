// @vitest-environment happy-dom
// The injected bridge object (src/webview/bridge.js) over a stand-in for the web view's message
// channel, and the five page-side web-view modules on top of it.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import * as clipboard from '../../../web/webview/clipboard';
import * as core from '../../../web/webview/core';
import type { HostEventBridge } from '../../../web/webview/core';
import * as dialog from '../../../web/webview/dialog';
import * as events from '../../../web/webview/event';
import * as opener from '../../../web/webview/opener';

const KEY = '0123456789abcdef0123456789abcdef';
const source = readFileSync(path.join(import.meta.dirname, '../../../src/webview/bridge.js'), 'utf8');

interface Posted {
  cmd: string;
  key: string;
  args: Record<string, unknown>;
}
const posted: Posted[] = [];
// What the host answers: `{ok: value}` or `{err: text}` (or a promise of it), as the reply text it
// sends back.
let answer: (message: Posted) => unknown = () => ({ ok: null });

function install(): void {
  (0, eval)(`(${source}\n)`)(KEY, 'tarnwick');
}

let bridge: HostEventBridge;
beforeAll(() => {
  const port = {
    postMessage(text: string): Promise<string> {
      const message = JSON.parse(text) as Posted;
      posted.push(message);
      return Promise.resolve(answer(message)).then((reply) => JSON.stringify(reply));
    },
  };
  Object.assign(window, { webkit: { messageHandlers: { tarnwick: port } } });
  install();
  bridge = window.__tarnwickBridge as HostEventBridge;
});

afterEach(() => {
  posted.length = 0;
  answer = () => ({ ok: null });
  vi.useRealTimers();
});

const deliver = (batch: [string, unknown][]) =>
  (bridge as unknown as { deliver(b: [string, unknown][]): void }).deliver(batch);

describe('the injected bridge', () => {
  it('posts the command, the key and the arguments, and settles with the reply', async () => {
    answer = (m) => (m.cmd === 'pty_count' ? { ok: 3 } : { err: `command ${m.cmd} not found` });
    await expect(bridge.invoke('pty_count', { a: [1, 'two'] })).resolves.toBe(3);
    await expect(bridge.invoke('nope', {})).rejects.toBe('command nope not found');
    expect(posted).toEqual([
      { cmd: 'pty_count', key: KEY, args: { a: [1, 'two'] } },
      { cmd: 'nope', key: KEY, args: {} },
    ]);
    await expect(bridge.invoke('x', { big: 1n } as Record<string, unknown>)).rejects.toMatch(/BigInt/);
  });

  it('keeps the key out of every object page code can reach, even after page code replaces JSON', async () => {
    expect(Object.keys(bridge)).toEqual(['invoke', 'listen', 'emit']);
    expect(JSON.stringify(bridge)).not.toContain(KEY);
    expect(Object.isFrozen(bridge)).toBe(true);
    const seen: string[] = [];
    const stringify = JSON.stringify;
    const spy = vi.spyOn(JSON, 'stringify').mockImplementation((value: unknown) => {
      seen.push(stringify(value));
      return stringify(value);
    });
    Object.defineProperty(Object.prototype, 'toJSON', {
      configurable: true,
      value(this: object) {
        seen.push(Object.keys(this).join(','));
        return this;
      },
    });
    try {
      await bridge.invoke('pty_count', { nested: { x: 1 } });
    } finally {
      delete (Object.prototype as { toJSON?: unknown }).toJSON;
      spy.mockRestore();
    }
    expect(posted.at(-1)?.key).toBe(KEY);
    expect(seen.join(' ')).not.toContain(KEY);
    expect(seen.join(' ')).not.toContain('key');
  });

  it('is installed once: a second injection leaves the first object in place', () => {
    install();
    expect(window.__tarnwickBridge).toBe(bridge);
  });

  it('delivers events in order to each subscription and ends one subscription at a time', async () => {
    const a: unknown[] = [];
    const b: unknown[] = [];
    const handler = (e: { payload: unknown }) => a.push(e.payload);
    const stopA = await bridge.listen('pty:output', handler);
    const stopB = await bridge.listen('pty:output', (e) => b.push(e));
    await bridge.listen('pty:exit', handler); // the same function, subscribed again elsewhere
    deliver([
      ['pty:output', 1],
      ['unheard', 0],
      ['pty:exit', 'x'],
      ['pty:output', 2],
    ]);
    stopA();
    stopA();
    deliver([['pty:output', 3]]);
    expect(a).toEqual([1, 'x', 2]);
    expect(b).toEqual([1, 2, 3].map((payload) => ({ event: 'pty:output', payload })));
    stopB();
    expect(posted.map((m) => [m.cmd, m.args.event])).toEqual([
      ['event.listen', 'pty:output'],
      ['event.listen', 'pty:output'],
      ['event.listen', 'pty:exit'],
      ['event.unlisten', 'pty:output'],
      ['event.unlisten', 'pty:output'],
    ]);
  });

  it('a handler that throws does not keep the event from the others, and one that unlistens a later one wins', async () => {
    vi.useFakeTimers();
    const calls: string[] = [];
    let stopLater = () => {};
    await bridge.listen('t', () => {
      calls.push('first');
      throw new Error('boom');
    });
    await bridge.listen('t', () => {
      calls.push('second');
      stopLater();
    });
    stopLater = await bridge.listen('t', () => calls.push('third'));
    deliver([['t', null]]);
    expect(calls).toEqual(['first', 'second']);
    expect(vi.getTimerCount()).toBe(1); // the error is rethrown from a timer, for the page's log
    vi.clearAllTimers();
  });

  it('before the window closes, tells the page it is going and settles once what it invoked then is answered', async () => {
    const held: Record<string, () => void> = {};
    answer = (m) => new Promise((resolve) => (held[m.cmd] = () => resolve({ ok: null })));
    void bridge.invoke('pty_write', {}); // earlier, and never answered: not waited for
    const onHide = () => void bridge.invoke('config_save', {}).catch(() => {});
    window.addEventListener('pagehide', onHide);
    let settled = false;
    const closed = (bridge as unknown as { beforeClose(): Promise<void> }).beforeClose().then(() => {
      settled = true;
    });
    window.removeEventListener('pagehide', onHide);
    void bridge.invoke('pty_count', {}); // after the page was told: not waited for either
    expect(posted.map((m) => m.cmd)).toEqual(['pty_write', 'config_save', 'pty_count']);
    await Promise.resolve();
    expect(settled).toBe(false);
    held.config_save();
    await closed;
    expect(settled).toBe(true);
  });

  it('a subscription the host refuses is not kept', async () => {
    answer = (m) => (m.cmd === 'event.listen' ? { err: 'event.listen is not allowed' } : { ok: null });
    const got: unknown[] = [];
    await expect(bridge.listen('refused', (e) => got.push(e))).rejects.toBe('event.listen is not allowed');
    deliver([['refused', 1]]);
    expect(got).toEqual([]);
  });
});

describe('the page-side web-view modules', () => {
  it('call the plug-in operations with their arguments', async () => {
    answer = (m) => ({ ok: m.cmd === 'clipboard.readText' ? 'copied' : m.cmd === 'dialog.open' ? '/home/u' : null });
    await expect(core.invoke('pty_count')).resolves.toBe(null);
    await expect(clipboard.readText()).resolves.toBe('copied');
    await expect(clipboard.writeText('t')).resolves.toBeUndefined();
    await expect(dialog.open({ directory: true, multiple: false, defaultPath: '/home' })).resolves.toBe('/home/u');
    await expect(opener.openUrl('https://tarnwick.example')).resolves.toBeUndefined();
    await expect(events.emit('x:y', { n: 1 })).resolves.toBeUndefined();
    const stop = await events.listen<number>('x:y', () => {});
    stop();
    expect(posted.map((m) => [m.cmd, m.args])).toEqual([
      ['pty_count', {}],
      ['clipboard.readText', {}],
      ['clipboard.writeText', { text: 't' }],
      ['dialog.open', { options: { directory: true, multiple: false, defaultPath: '/home' } }],
      ['opener.open', { url: 'https://tarnwick.example' }],
      ['event.emit', { event: 'x:y', payload: { n: 1 } }],
      ['event.listen', { event: 'x:y' }],
      ['event.unlisten', { event: 'x:y' }],
    ]);
  });

  it('pass the host error text on unchanged', async () => {
    answer = () => ({ err: 'the clipboard holds no text' });
    await expect(clipboard.readText()).rejects.toBe('the clipboard holds no text');
    await expect(opener.openUrl('https://x')).rejects.toBe('the clipboard holds no text');
  });
});
