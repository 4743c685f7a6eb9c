// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { PreviewBackend, PREVIEW_DEFAULT_CWD, PREVIEW_STORAGE_KEY } from '../../../web/src/backend/preview';
import { floodCount } from '../../../web/src/backend/preview-shell';
import type { Backend } from '../../../web/src/backend/types';
import { defaultConfig } from '../../../web/src/model/config';

const ESC = '\x1b';
const promptFor = (name: string) => `${ESC}[38;5;110mPS ${name}${ESC}[0m> `;

/** A back end with one live session "p1" whose output is collected as text. */
async function startShell(): Promise<{ backend: Backend; out: () => string; reset: () => void; chunks: string[] }> {
  const backend = new PreviewBackend();
  const chunks: string[] = [];
  const decoder = new TextDecoder();
  await backend.onOutput((id, data) => {
    if (id === 'p1') chunks.push(decoder.decode(data));
  });
  await backend.spawn({ id: 'p1' });
  vi.advanceTimersByTime(60);
  chunks.length = 0;
  return { backend, chunks, out: () => chunks.join(''), reset: () => (chunks.length = 0) };
}

beforeEach(() => {
  vi.useFakeTimers();
  window.localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('simulated shell', () => {
  it('writes the welcome text and the prompt 60 ms after spawn, once even when respawned meanwhile', async () => {
    const backend = new PreviewBackend();
    const seen: string[] = [];
    await backend.onOutput((_id, data) => seen.push(new TextDecoder().decode(data)));
    const reply = await backend.spawn({ id: 'p1', cwd: '' });
    expect(reply).toEqual({ id: 'p1', pid: null, shell: 'mock-shell', cwd: PREVIEW_DEFAULT_CWD, cwdFallback: false, requestedCwd: null });
    await backend.spawn({ id: 'p1', cwd: 'D:\\work', shell: 'pwsh' });
    vi.advanceTimersByTime(59);
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(seen).toHaveLength(1);
    expect(seen[0]).toContain('塔维模拟终端');
    expect(seen[0].endsWith(promptFor('work'))).toBe(true);
  });

  it('walks the history with Up and Down, an empty line counting as an entry', async () => {
    const { backend, out, reset } = await startShell();
    await backend.write('p1', 'echo one\r');
    await backend.write('p1', 'echo two\r');
    const shown: string[] = [];
    for (const key of ['A', 'A', 'B', 'B']) {
      reset();
      await backend.write('p1', `${ESC}[${key}`);
      shown.push(out());
    }
    const line = (text: string) => `\r${ESC}[K${promptFor('tarnwick')}${text}`;
    expect(shown).toEqual([line('echo two'), line('echo one'), line('echo two'), line('')]);

    reset();
    await backend.write('p1', '\r');
    expect(out()).toBe('\r\n' + promptFor('tarnwick'));
    await backend.write('p1', `${ESC}[A`);
    reset();
    await backend.write('p1', `${ESC}[A`);
    expect(out()).toBe(line('echo two'));
  });

  it('edits the line: Backspace, Ctrl+C, Ctrl+L and ignored control keys', async () => {
    const { backend, out, reset } = await startShell();
    await backend.write('p1', 'ab中\x7f\x01');
    expect(out()).toBe('ab中\b \b');
    reset();
    await backend.write('p1', '\x0c');
    expect(out()).toBe(`${ESC}[2J${ESC}[H${promptFor('tarnwick')}ab`);
    reset();
    await backend.write('p1', '\x03');
    expect(out()).toBe(`^C\r\n${promptFor('tarnwick')}`);
    reset();
    await backend.write('p1', 'echo  x   y\r');
    expect(out()).toBe(`echo  x   y\r\nx y\r\n${promptFor('tarnwick')}`);
    reset();
    await backend.write('p1', 'nope\r');
    expect(out()).toContain(`${ESC}[31m'nope' 不是可识别的命令（模拟 shell）。输入 help 查看可用命令。${ESC}[0m\r\n`);
  });

  it.each([
    ['cd ..', `${PREVIEW_DEFAULT_CWD}\\..`, '..'],
    ['cd /tmp/x', '/tmp/x', 'x'],
    ['cd D:\\src', 'D:\\src', 'src'],
    ['cd', `${PREVIEW_DEFAULT_CWD}\\`, 'tarnwick'],
  ])('%s changes the directory and the prompt', async (line, cwd, short) => {
    const { backend, out, reset } = await startShell();
    await backend.write('p1', `${line}\r`);
    expect(out()).toBe(`${line}\r\n${promptFor(short)}`);
    reset();
    await backend.write('p1', 'pwd\r');
    expect(out()).toBe(`pwd\r\n${cwd}\r\n${promptFor(short)}`);
    const [info] = await backend.paneProcessInfo(['p1']);
    expect(info).toEqual({ id: 'p1', alive: true, cwd, cwdName: short, children: 0 });
  });

  // The line count's upper bound is read off floodCount below: 200000 lines through the shell
  // would have the test decode and split 13 MB of text for one number.
  it.each([
    ['flood 0', 2000],
    ['flood abc', 2000],
    ['flood', 2000],
    ['flood -3', 1],
    ['flood 7', 7],
  ])('%s writes %i lines in chunks of about 64 KiB', async (line, count) => {
    const { backend, out, chunks } = await startShell();
    await backend.write('p1', `${line}\r`);
    const text = out();
    expect(text.split(' 日志行 log line 中文内容 —— 状态 ok\r\n').length - 1).toBe(count);
    expect(text.endsWith(`${ESC}[32m完成：共 ${count} 行${ESC}[0m\r\n${promptFor('tarnwick')}`)).toBe(true);
    for (const chunk of chunks) expect(chunk.length).toBeLessThan(65536 + 200);
    if (count === 7) {
      expect(text).toContain(`${ESC}[33m[     5]${ESC}[0m 日志行`);
      expect(text).toContain(`${ESC}[31m[     7]${ESC}[0m 日志行`);
      expect(text).toContain(`\r\n[     6] 日志行`);
    }
  });

  it.each([
    ['12abc', 12],
    ['200000', 200000],
    ['200001', 200000],
    ['999999', 200000],
  ])('flood %j counts %i lines', (arg, count) => {
    expect(floodCount(arg)).toBe(count);
  });

  it('runs the spinner to done, and stops it silently when the session is killed', async () => {
    const { backend, out, reset } = await startShell();
    await backend.write('p1', 'spinner\r');
    expect(out()).toBe(`spinner\r\n${promptFor('tarnwick')}`);
    vi.advanceTimersByTime(60 * 60);
    expect(out()).toContain(`\r${ESC}[K⠏ [████████████░░░░░░░░░░░░░] 49% 正在处理中文输出`);
    vi.advanceTimersByTime(61 * 60);
    expect(out().endsWith(`\r${ESC}[K${ESC}[32m✔ done${ESC}[0m\r\n${promptFor('tarnwick')}`)).toBe(true);

    await backend.write('p1', 'spinner\r');
    vi.advanceTimersByTime(120);
    await backend.kill('p1');
    await backend.spawn({ id: 'p1' });
    vi.advanceTimersByTime(60);
    reset();
    vi.advanceTimersByTime(10000);
    expect(out()).toBe('');
  });

  it('exit ends the session with an exit notification; kill ends it without one', async () => {
    const { backend, out, reset } = await startShell();
    const exits: [string, number | null][] = [];
    await backend.onExit((id, code) => exits.push([id, code]));
    await backend.write('p1', 'exit\recho late\r');
    expect(out()).toBe(`exit\r\n\r\n${ESC}[90m[进程已退出，按 R 或点击重启]${ESC}[0m\r\n`);
    expect(exits).toEqual([['p1', 0]]);
    expect((await backend.paneProcessInfo(['p1', 'none']))).toEqual([
      { id: 'p1', alive: false, cwd: PREVIEW_DEFAULT_CWD, cwdName: 'tarnwick', children: 0 },
      { id: 'none', alive: false, cwd: null, cwdName: '~', children: 0 },
    ]);
    reset();
    await backend.write('p1', 'help\r');
    expect(out()).toBe('');

    await backend.spawn({ id: 'p2' });
    await backend.kill('p2');
    expect(exits).toHaveLength(1);
    expect((await backend.paneProcessInfo(['p2']))[0].alive).toBe(false);
  });

  it('ends a subscription only for the function it returned', async () => {
    const backend = new PreviewBackend();
    const a: string[] = [];
    const b: string[] = [];
    const listener = (id: string) => a.push(id);
    const stopFirst = await backend.onOutput(listener);
    await backend.onOutput(listener);
    await backend.onOutput((id) => b.push(id));
    stopFirst();
    await backend.spawn({ id: 'p9' });
    vi.advanceTimersByTime(60);
    expect(a).toEqual(['p9']);
    expect(b).toEqual(['p9']);
  });
});

describe('configuration in local storage', () => {
  it.each([
    ['nothing stored', null],
    ['not JSON', '{oops'],
    ['not an object', '[1,2]'],
    ['no settings', '{"schemaVersion":1,"workspaces":[]}'],
    ['empty settings text', '{"settings":""}'],
  ])('loads the default configuration when %s', async (_name, text) => {
    if (text !== null) window.localStorage.setItem(PREVIEW_STORAGE_KEY, text);
    const reply = await new PreviewBackend().loadConfig();
    expect(reply).toEqual({
      config: defaultConfig(),
      recovered: false,
      backupPath: null,
      recoverReason: null,
      path: '%APPDATA%\\com.tarnwick.terminal\\tarnwick.json (浏览器预览为 localStorage)',
    });
  });

  it('saves, loads unchanged and resets', async () => {
    const backend = new PreviewBackend();
    const config = { ...defaultConfig(), activeWorkspaceId: 'ws-1', extra: 1 };
    expect(await backend.saveConfig(config)).toBe('localStorage');
    expect((await backend.loadConfig()).config).toEqual(config);
    const reset = await backend.resetConfig();
    expect(reset.path).toBe('localStorage');
    expect(window.localStorage.getItem(PREVIEW_STORAGE_KEY)).toBeNull();
    expect((await backend.loadConfig()).config).toEqual(defaultConfig());
  });

  it('rejects a save that the storage refuses, with the error text', async () => {
    const spy = vi.spyOn(window.localStorage, 'setItem').mockImplementation(() => {
      throw new Error('quota exceeded');
    });
    await expect(new PreviewBackend().saveConfig(defaultConfig())).rejects.toBe('quota exceeded');
    spy.mockRestore();
  });
});
