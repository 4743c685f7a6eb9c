// What the browser preview's simulated shell writes: its prompt, welcome and help, and the sample
// outputs of its commands (colours, wide characters, emoji, a flood of lines, a spinner).
import { baseName } from '../helpers';

export const ESC = '\x1b';
export const CRLF = '\r\n';

/** "~" for an empty path, else its last segment (or the whole path when it has none). */
export function shortDirName(path: string): string {
  return path === '' ? '~' : baseName(path);
}

export function prompt(cwd: string): string {
  return `${ESC}[38;5;110mPS ${shortDirName(cwd)}${ESC}[0m> `;
}

export const WELCOME =
  `${ESC}[1;36m塔维模拟终端${ESC}[0m ${ESC}[90m(浏览器预览模式，非真实 PTY)${ESC}[0m${CRLF}` +
  `${ESC}[90m输入 help 查看可用命令；要使用真实 shell，请在桌面程序中打开（在项目目录运行 scripts/run）。${ESC}[0m${CRLF}`;

export const HELP =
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

export const LISTING =
  [
    `${ESC}[1;34msrc${ESC}[0m`,
    `${ESC}[1;34mweb${ESC}[0m`,
    `${ESC}[1;34mdocs${ESC}[0m`,
    `${ESC}[32mREADME.md${ESC}[0m`,
    `${ESC}[32mCMakeLists.txt${ESC}[0m`,
    `${ESC}[33mtarnwick.json${ESC}[0m`,
  ].join(' ') + CRLF;

export const CJK =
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

export const EMOJI =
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

export const COLORS =
  colorCells(0, 15) +
  colorCells(16, 51) +
  `${ESC}[38;2;255;120;40mTrueColor 真彩色 橙${ESC}[0m  ${ESC}[38;2;80;200;255mcyan${ESC}[0m${CRLF}`;

export function floodLine(i: number): string {
  const colour = i % 7 === 0 ? `${ESC}[31m` : i % 5 === 0 ? `${ESC}[33m` : '';
  return `${colour}[${String(i).padStart(6, ' ')}]${colour ? `${ESC}[0m` : ''} 日志行 log line 中文内容 —— 状态 ok${CRLF}`;
}

export function floodDone(count: number): string {
  return `${ESC}[32m完成：共 ${count} 行${ESC}[0m${CRLF}`;
}

/** The spinner's steps; it reaches 100% at the last. */
export const SPINNER_STEPS = 120;
const SPINNER_FRAMES = ['⠋', '⠙', '⠹', '⠸', '⠼', '⠴', '⠦', '⠧', '⠇', '⠏'];

export function spinnerFrame(step: number): string {
  const p = Math.round((step / SPINNER_STEPS) * 100);
  const bar = '█'.repeat(Math.round(p / 4)).padEnd(25, '░');
  return `\r${ESC}[K${SPINNER_FRAMES[step % SPINNER_FRAMES.length]} [${bar}] ${p}% 正在处理中文输出`;
}

export const SPINNER_DONE = `\r${ESC}[K${ESC}[32m✔ done${ESC}[0m${CRLF}`;

export const EXITED = `${CRLF}${ESC}[90m[进程已退出，按 R 或点击重启]${ESC}[0m${CRLF}`;

export function unknownCommand(command: string): string {
  return `${ESC}[31m'${command}' 不是可识别的命令（模拟 shell）。输入 help 查看可用命令。${ESC}[0m${CRLF}`;
}
