// The back end of the page when it runs in an ordinary browser: a simulated shell per pane and the
// configuration in local storage. Nothing here reaches a real process or file.
import { errorText, lastPathSegment } from '../helpers';
import { defaultConfig, type ConfigFile } from '../model/config';
import type {
  Backend,
  ExitListener,
  LoadResult,
  OutputListener,
  PaneProcessInfo,
  ShellEntry,
  SpawnOptions,
  SpawnReply,
  SystemInfo,
  Unsubscribe,
} from './types';

export const PREVIEW_STORAGE_KEY = 'tarnwick.mock.config.v1';
export const PREVIEW_HOME = 'C:\\Users\\preview';
export const PREVIEW_DEFAULT_CWD = 'C:\\Users\\preview\\tarnwick';
const PREVIEW_HOMEPAGE = __TARNWICK_HOMEPAGE__;

const ESC = '\x1b';
const CRLF = '\r\n';
const WELCOME_DELAY_MS = 60;
const SPINNER_INTERVAL_MS = 60;
const SPINNER_STEPS = 120;
const SPINNER_FRAMES = ['⠋', '⠙', '⠹', '⠸', '⠼', '⠴', '⠦', '⠧', '⠇', '⠏'];
const FLOOD_DEFAULT = 2000;
const FLOOD_MAX = 200000;
const FLOOD_FLUSH_CHARS = 65536;

/** One simulated shell, keyed by its pane id. */
interface PreviewSession {
  id: string;
  cwd: string;
  buffer: string;
  cols: number;
  rows: number;
  /** Lines entered, newest first. */
  history: string[];
  /** −1 while no history line is shown. */
  histIndex: number;
  alive: boolean;
}

/** "~" for an empty path, else its last segment (or the whole path when it has none). */
export function shortDirName(path: string): string {
  return path === '' ? '~' : lastPathSegment(path);
}

function prompt(cwd: string): string {
  return `${ESC}[38;5;110mPS ${shortDirName(cwd)}${ESC}[0m> `;
}

const WELCOME =
  `${ESC}[1;36m塔维模拟终端${ESC}[0m ${ESC}[90m(浏览器预览模式，非真实 PTY)${ESC}[0m${CRLF}` +
  `${ESC}[90m输入 help 查看可用命令；要使用真实 shell，请在桌面程序中打开（在项目目录运行 scripts/run）。${ESC}[0m${CRLF}`;

const HELP =
  [
    `${ESC}[1m塔维模拟 shell${ESC}[0m —— 可在纯浏览器里验证渲染与布局`,
    '  help         显示本帮助',
    '  ls / dir     模拟列目录',
    '  cd <dir>     切换目录（模拟）',
    '  echo <text>  原样回显',
    '  colors       ANSI 16 色 / 256 色 / 真彩色',
    '  cjk          中文 / 日文 / 韩文 宽字符对齐测试',
    '  emoji        emoji 与组合字符测试',
    '  flood [n]    输出 n 行日志（默认 2000）',
    '  spinner      模拟高频刷新的进度输出',
    '  clear        清屏',
    '  exit         退出当前 shell',
  ].join(CRLF) + CRLF;

const LISTING =
  [
    `${ESC}[1;34msrc${ESC}[0m`,
    `${ESC}[1;34mweb${ESC}[0m`,
    `${ESC}[1;34mdocs${ESC}[0m`,
    `${ESC}[32mREADME.md${ESC}[0m`,
    `${ESC}[32mCMakeLists.txt${ESC}[0m`,
    `${ESC}[33mtarnwick.json${ESC}[0m`,
  ].join(' ') + CRLF;

const CJK =
  [
    '中文宽字符对齐测试（每行应以 | 结束）：',
    '汉字宽度|中文中文中文|abcde|12345|中|',
    '日本語テスト|かなカナ|漢字|',
    '한국어 테스트|가나다라|',
    '混合 mixed 文本 test 123 ||',
    '── 制表符线 ──',
    '┌────────┬────────┐',
    '│ 名称   │ 数值   │',
    '├────────┼────────┤',
    '│ 塔维   │ 100    │',
    '└────────┴────────┘',
  ].join(CRLF) + CRLF;

const EMOJI =
  [
    'emoji: \u{1F600}\u{1F680}\u{2705}\u{1F3AF}\u{1F9EA}\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466} (ZWJ 组合)',
    '组合字符: e\u0301 a\u0308 n\u0303  (应为单格宽)',
    '零宽: a\u200Bb\u200Bc',
    '后续行应对齐: |1234567890|',
  ].join(CRLF) + CRLF;

function colorCells(from: number, to: number): string {
  let out = '';
  for (let n = from; n <= to; n++) out += `${ESC}[48;5;${n}m   ${ESC}[0m`;
  return out + CRLF;
}

const COLORS =
  colorCells(0, 15) +
  colorCells(16, 51) +
  `${ESC}[38;2;255;120;40mTrueColor 真彩色 橙${ESC}[0m  ${ESC}[38;2;80;200;255mcyan${ESC}[0m${CRLF}`;

/** The line count of `flood`: the argument read as `parseInt` reads it, 2000 for none, 0 or junk. */
export function floodCount(arg: string): number {
  let n = Number.parseInt(arg === '' ? String(FLOOD_DEFAULT) : arg, 10);
  if (!Number.isFinite(n) || n === 0) n = FLOOD_DEFAULT;
  return Math.min(FLOOD_MAX, Math.max(1, n));
}

function floodLine(i: number): string {
  const colour = i % 7 === 0 ? `${ESC}[31m` : i % 5 === 0 ? `${ESC}[33m` : '';
  return `${colour}[${String(i).padStart(6, ' ')}]${colour ? `${ESC}[0m` : ''} 日志行 log line 中文内容 —— 状态 ok${CRLF}`;
}

function spinnerFrame(step: number): string {
  const p = Math.round((step / SPINNER_STEPS) * 100);
  const bar = '█'.repeat(Math.round(p / 4)).padEnd(25, '░');
  return `\r${ESC}[K${SPINNER_FRAMES[step % SPINNER_FRAMES.length]} [${bar}] ${p}% 正在处理中文输出`;
}

/** The stored configuration, or the default one when nothing usable is stored. */
function readStoredConfig(): ConfigFile {
  let text: string | null = null;
  try {
    text = window.localStorage.getItem(PREVIEW_STORAGE_KEY);
  } catch {
    text = null; // storage blocked: behave as if nothing were stored
  }
  if (text === null) return defaultConfig();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return defaultConfig();
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return defaultConfig();
  if (!(parsed as { settings?: unknown }).settings) return defaultConfig();
  return parsed as ConfigFile;
}

function openDetached(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

function loadResult(config: ConfigFile, path: string): LoadResult {
  return { config, recovered: false, backupPath: null, recoverReason: null, path };
}

const SHELLS: readonly ShellEntry[] = [
  { name: 'PowerShell 7 (pwsh)', path: 'C:\\Program Files\\PowerShell\\7\\pwsh.exe' },
  { name: 'Windows PowerShell', path: 'C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe' },
  { name: '命令提示符 (cmd)', path: 'C:\\Windows\\System32\\cmd.exe' },
];

/** Subscribers in the order added; each `add` is one more subscription, even of the same function. */
function listenerList<A extends unknown[]>() {
  let entries: { fn: (...args: A) => void }[] = [];
  return {
    add(fn: (...args: A) => void): () => void {
      const entry = { fn };
      entries.push(entry);
      return () => {
        entries = entries.filter((e) => e !== entry);
      };
    },
    call(...args: A): void {
      for (const entry of entries) entry.fn(...args);
    },
  };
}

/** The browser-preview back end (kind "mock"). */
export class PreviewBackend implements Backend {
  readonly kind = 'mock';
  private readonly sessions = new Map<string, PreviewSession>();
  private readonly outputs = listenerList<Parameters<OutputListener>>();
  private readonly exits = listenerList<Parameters<ExitListener>>();
  private readonly encoder = new TextEncoder();

  async spawn(options: SpawnOptions): Promise<SpawnReply> {
    const s: PreviewSession = {
      id: options.id,
      cwd: options.cwd ? options.cwd : PREVIEW_DEFAULT_CWD,
      buffer: '',
      cols: options.cols ?? 80,
      rows: options.rows ?? 24,
      history: [],
      histIndex: -1,
      alive: true,
    };
    const old = this.sessions.get(s.id);
    if (old) old.alive = false;
    this.sessions.set(s.id, s);
    setTimeout(() => {
      if (this.isCurrent(s) && s.alive) this.emit(s.id, WELCOME + prompt(s.cwd));
    }, WELCOME_DELAY_MS);
    return {
      id: s.id,
      pid: null,
      shell: options.shell ? options.shell : 'mock-shell',
      cwd: s.cwd,
      cwdFallback: false,
      requestedCwd: null,
    };
  }

  async write(id: string, data: string): Promise<void> {
    const s = this.sessions.get(id);
    if (s && s.alive) this.feed(s, data);
  }

  async resize(id: string, cols: number, rows: number): Promise<void> {
    const s = this.sessions.get(id);
    if (s) {
      s.cols = cols;
      s.rows = rows;
    }
  }

  async kill(id: string): Promise<void> {
    const s = this.sessions.get(id);
    if (s) {
      s.alive = false;
      this.sessions.delete(id);
    }
  }

  async loadConfig(): Promise<LoadResult> {
    return loadResult(readStoredConfig(), '%APPDATA%\\com.tarnwick.terminal\\tarnwick.json (浏览器预览为 localStorage)');
  }

  async saveConfig(config: ConfigFile): Promise<string> {
    try {
      window.localStorage.setItem(PREVIEW_STORAGE_KEY, JSON.stringify(config));
    } catch (err) {
      throw errorText(err);
    }
    return 'localStorage';
  }

  async resetConfig(): Promise<LoadResult> {
    try {
      window.localStorage.removeItem(PREVIEW_STORAGE_KEY);
    } catch (err) {
      throw errorText(err);
    }
    return loadResult(defaultConfig(), 'localStorage');
  }

  async configPath(): Promise<string> {
    return 'localStorage（浏览器预览模式）';
  }

  async systemInfo(): Promise<SystemInfo> {
    return {
      os: 'browser-preview',
      defaultShell: 'mock-shell',
      homeDir: PREVIEW_HOME,
      configPath: 'localStorage',
      appVersion: '0.1.0-preview',
    };
  }

  async listShells(): Promise<ShellEntry[]> {
    return SHELLS.map((s) => ({ ...s }));
  }

  async paneProcessInfo(ids: string[]): Promise<PaneProcessInfo[]> {
    return ids.map((id) => {
      const s = this.sessions.get(id);
      return {
        id,
        alive: s?.alive ?? false,
        cwd: s ? s.cwd : null,
        cwdName: shortDirName(s ? s.cwd : ''),
        children: 0,
      };
    });
  }

  async pathExists(): Promise<boolean> {
    return true;
  }

  async openUrl(url: string): Promise<void> {
    openDetached(url);
  }

  async openHomepage(): Promise<void> {
    openDetached(PREVIEW_HOMEPAGE);
  }

  async onOutput(listener: OutputListener): Promise<Unsubscribe> {
    return this.outputs.add(listener);
  }

  async onExit(listener: ExitListener): Promise<Unsubscribe> {
    return this.exits.add(listener);
  }

  // Output of a session that has been killed or replaced under the same pane id must not reach
  // the pane's new session, so every delayed writer checks that its session is still the current one.
  private isCurrent(s: PreviewSession): boolean {
    return this.sessions.get(s.id) === s;
  }

  private emit(id: string, text: string): void {
    if (text !== '') this.outputs.call(id, this.encoder.encode(text));
  }

  private feed(s: PreviewSession, data: string): void {
    if (data.length >= 3 && data.startsWith(`${ESC}[`)) {
      this.pressKey(s, data);
      return;
    }
    for (const key of data) {
      // A command (exit) may end the session halfway through pasted text.
      if (!s.alive || !this.isCurrent(s)) return;
      this.pressKey(s, key);
    }
  }

  private pressKey(s: PreviewSession, key: string): void {
    switch (key) {
      case '\r': {
        this.emit(s.id, CRLF);
        const line = s.buffer;
        s.buffer = '';
        this.runLine(s, line);
        return;
      }
      case '\x7f':
        if (s.buffer !== '') {
          const chars = [...s.buffer];
          chars.pop();
          s.buffer = chars.join('');
          this.emit(s.id, '\b \b');
        }
        return;
      case '\x03':
        s.buffer = '';
        this.emit(s.id, `^C${CRLF}${prompt(s.cwd)}`);
        return;
      case '\x0c':
        this.emit(s.id, `${ESC}[2J${ESC}[H${prompt(s.cwd)}${s.buffer}`);
        return;
      case `${ESC}[A`:
        this.showHistory(s, true);
        return;
      case `${ESC}[B`:
        this.showHistory(s, false);
        return;
    }
    if (key === '\t' || key.charCodeAt(0) >= 0x20) {
      s.buffer += key;
      this.emit(s.id, key);
    }
  }

  private showHistory(s: PreviewSession, older: boolean): void {
    if (s.history.length === 0) return;
    s.histIndex = older ? Math.min(s.histIndex + 1, s.history.length - 1) : Math.max(s.histIndex - 1, -1);
    const line = s.histIndex >= 0 ? s.history[s.histIndex] : '';
    s.buffer = line;
    this.emit(s.id, `\r${ESC}[K${prompt(s.cwd)}${line}`);
  }

  private runLine(s: PreviewSession, line: string): void {
    s.history.unshift(line);
    s.histIndex = -1;
    const words = line.trim().split(/\s+/).filter((w) => w !== '');
    if (words.length === 0) {
      this.emit(s.id, prompt(s.cwd));
      return;
    }
    const [command, ...rest] = words;
    const arg = rest.join(' ');
    switch (command) {
      case 'help':
        this.emit(s.id, HELP);
        break;
      case 'ls':
      case 'dir':
        this.emit(s.id, LISTING);
        break;
      case 'cd':
        if (arg.startsWith('/') || /^[A-Za-z]:/.test(arg)) s.cwd = arg;
        else s.cwd = s.cwd.replace(/[/\\]$/, '') + '\\' + arg;
        break;
      case 'pwd':
        this.emit(s.id, s.cwd + CRLF);
        break;
      case 'echo':
        this.emit(s.id, arg + CRLF);
        break;
      case 'clear':
        this.emit(s.id, `${ESC}[2J${ESC}[H`);
        break;
      case 'colors':
        this.emit(s.id, COLORS);
        break;
      case 'cjk':
        this.emit(s.id, CJK);
        break;
      case 'emoji':
        this.emit(s.id, EMOJI);
        break;
      case 'flood':
        this.flood(s, arg);
        break;
      case 'spinner':
        this.runSpinner(s);
        break;
      case 'exit':
        s.alive = false;
        this.emit(s.id, `${CRLF}${ESC}[90m[进程已退出，按 R 或点击重启]${ESC}[0m${CRLF}`);
        this.exits.call(s.id, 0);
        return;
      default:
        this.emit(s.id, `${ESC}[31m'${command}' 不是可识别的命令（模拟 shell）。输入 help 查看可用命令。${ESC}[0m${CRLF}`);
    }
    this.emit(s.id, prompt(s.cwd));
  }

  private flood(s: PreviewSession, arg: string): void {
    const count = floodCount(arg);
    let gathered = '';
    for (let i = 1; i <= count; i++) {
      gathered += floodLine(i);
      if (gathered.length > FLOOD_FLUSH_CHARS) {
        this.emit(s.id, gathered);
        gathered = '';
      }
    }
    this.emit(s.id, gathered + `${ESC}[32m完成：共 ${count} 行${ESC}[0m${CRLF}`);
  }

  private runSpinner(s: PreviewSession): void {
    let step = 0;
    const timer = setInterval(() => {
      if (!this.isCurrent(s)) {
        clearInterval(timer);
        return;
      }
      if (step >= SPINNER_STEPS || !s.alive) {
        clearInterval(timer);
        this.emit(s.id, `\r${ESC}[K${ESC}[32m✔ done${ESC}[0m${CRLF}${prompt(s.cwd)}`);
        return;
      }
      this.emit(s.id, spinnerFrame(step));
      step++;
    }, SPINNER_INTERVAL_MS);
  }
}
