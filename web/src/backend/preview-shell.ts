// One simulated shell of the browser preview: a line editor with history over the keys a pane
// sends, and a dozen commands that exercise the terminal. It owns its timers (the welcome, the
// spinner); `end` stops them when its session is killed or replaced.
import { Disposables, type Undo } from '../lifecycle';
import {
  CJK,
  COLORS,
  CRLF,
  EMOJI,
  ESC,
  EXITED,
  floodDone,
  floodLine,
  HELP,
  LISTING,
  prompt,
  SPINNER_DONE,
  SPINNER_STEPS,
  spinnerFrame,
  unknownCommand,
  WELCOME,
} from './preview-texts';

const WELCOME_DELAY_MS = 60;
const SPINNER_INTERVAL_MS = 60;
const FLOOD_DEFAULT = 2000;
const FLOOD_MAX = 200000;
const FLOOD_FLUSH_CHARS = 65536;

/** The line count of `flood`: the argument read as `parseInt` reads it, 2000 for none, 0 or junk. */
export function floodCount(arg: string): number {
  let n = Number.parseInt(arg === '' ? String(FLOOD_DEFAULT) : arg, 10);
  if (!Number.isFinite(n) || n === 0) n = FLOOD_DEFAULT;
  return Math.min(FLOOD_MAX, Math.max(1, n));
}

/** The commands that write a fixed text. */
const FIXED_OUTPUTS: ReadonlyMap<string, string> = new Map([
  ['help', HELP],
  ['ls', LISTING],
  ['dir', LISTING],
  ['clear', `${ESC}[2J${ESC}[H`],
  ['colors', COLORS],
  ['cjk', CJK],
  ['emoji', EMOJI],
]);

export class PreviewShell {
  buffer = '';
  /** Lines entered, newest first. */
  history: string[] = [];
  /** −1 while no history line is shown. */
  histIndex = -1;
  /** True until `exit` or `end`. */
  alive = true;
  private readonly owned = new Disposables();

  /** `write` takes every text the shell writes; `exited` is told of the `exit` command. */
  constructor(
    readonly id: string,
    public cwd: string,
    public cols: number,
    public rows: number,
    private readonly write: (text: string) => void,
    private readonly exited: () => void,
  ) {}

  /** Greets the user and shows the prompt a moment after the start. */
  start(): void {
    this.owned.timeout(() => {
      if (this.alive) this.write(WELCOME + prompt(this.cwd));
    }, WELCOME_DELAY_MS);
  }

  /** Ends the session without an exit notice: nothing it started writes again. */
  end(): void {
    this.alive = false;
    this.owned.dispose();
  }

  /** Takes what the pane sends: one arrow key, or each character as one key. */
  feed(data: string): void {
    if (data.length >= 3 && data.startsWith(`${ESC}[`)) {
      this.pressKey(data);
      return;
    }
    for (const key of data) {
      // A command (exit) may end the session halfway through pasted text.
      if (!this.alive) return;
      this.pressKey(key);
    }
  }

  private pressKey(key: string): void {
    switch (key) {
      case '\r': {
        this.write(CRLF);
        const line = this.buffer;
        this.buffer = '';
        this.runLine(line);
        return;
      }
      case '\x7f':
        if (this.buffer !== '') {
          const chars = [...this.buffer];
          chars.pop();
          this.buffer = chars.join('');
          this.write('\b \b');
        }
        return;
      case '\x03':
        this.buffer = '';
        this.write(`^C${CRLF}${prompt(this.cwd)}`);
        return;
      case '\x0c':
        this.write(`${ESC}[2J${ESC}[H${prompt(this.cwd)}${this.buffer}`);
        return;
      case `${ESC}[A`:
        this.showHistory(true);
        return;
      case `${ESC}[B`:
        this.showHistory(false);
        return;
    }
    if (key === '\t' || key.charCodeAt(0) >= 0x20) {
      this.buffer += key;
      this.write(key);
    }
  }

  private showHistory(older: boolean): void {
    if (this.history.length === 0) return;
    this.histIndex = older ? Math.min(this.histIndex + 1, this.history.length - 1) : Math.max(this.histIndex - 1, -1);
    const line = this.histIndex >= 0 ? this.history[this.histIndex] : '';
    this.buffer = line;
    this.write(`\r${ESC}[K${prompt(this.cwd)}${line}`);
  }

  private runLine(line: string): void {
    this.history.unshift(line);
    this.histIndex = -1;
    const [command, ...rest] = line.trim().split(/\s+/).filter((w) => w !== '');
    if (command === 'exit') {
      this.alive = false;
      this.write(EXITED);
      this.exited();
      return;
    }
    if (command !== undefined) this.run(command, rest.join(' '));
    this.write(prompt(this.cwd));
  }

  /** One command other than `exit`, with its arguments joined by single blanks. */
  private run(command: string, arg: string): void {
    const fixed = FIXED_OUTPUTS.get(command);
    if (fixed !== undefined) {
      this.write(fixed);
      return;
    }
    switch (command) {
      case 'cd':
        if (arg.startsWith('/') || /^[A-Za-z]:/.test(arg)) this.cwd = arg;
        else this.cwd = this.cwd.replace(/[/\\]$/, '') + '\\' + arg;
        return;
      case 'pwd':
        this.write(this.cwd + CRLF);
        return;
      case 'echo':
        this.write(arg + CRLF);
        return;
      case 'flood':
        this.flood(arg);
        return;
      case 'spinner':
        this.runSpinner();
        return;
      default:
        this.write(unknownCommand(command));
    }
  }

  private flood(arg: string): void {
    const count = floodCount(arg);
    let gathered = '';
    for (let i = 1; i <= count; i++) {
      gathered += floodLine(i);
      if (gathered.length > FLOOD_FLUSH_CHARS) {
        this.write(gathered);
        gathered = '';
      }
    }
    this.write(gathered + floodDone(count));
  }

  /** Redraws a progress line every 60 ms until done, or until `exit` ends the shell. */
  private runSpinner(): void {
    let step = 0;
    let stop: Undo = () => {};
    stop = this.owned.interval(() => {
      if (step >= SPINNER_STEPS || !this.alive) {
        stop();
        this.write(SPINNER_DONE + prompt(this.cwd));
        return;
      }
      this.write(spinnerFrame(step));
      step++;
    }, SPINNER_INTERVAL_MS);
  }
}
