// Hostile output in one pane while the user types into another, on the real program: shared by
// the test (small outputs, a key or two each) and the benchmark (the outputs at full size, every
// key timed). Two panes run bash. Keys are typed into the second pane one at a time, each after
// the echo of the one before, from before the first output to after the last, so the page counts
// as at work all along; each key is timed from the moment it is sent to the window until the frame
// after its echo has been parsed. Meanwhile the page runs the outputs one after another in the
// first pane: a shell command prints the output and then an end line, and the page reports when
// the output has begun to arrive, and, once the end line is shown and at least `keysEach` keys
// have echoed since it began, what the pane shows.
import { startHost } from '../host-app.mjs';
import { appConfig, probePrelude } from './app-probe.mjs';

/** Letters typed into the other pane; its line is cleared after this many. */
const LINE_KEYS = 30;
/** The end line each output's command prints last, built by the shell so the command's echo does not show it. */
const end = (kind) => `END-$((6*7))-${kind}`;
const ended = (kind) => `END-42-${kind}`;

/**
 * `size` random characters from the code points `from` to `to` (below U+10000), in words of seven
 * and lines of sixty: text of a script, with more different characters than a page has drawn.
 */
const randomText = (from, to, size) =>
  `LC_ALL=C awk 'BEGIN{srand(7); for(i=0;i<${size};i++){ c=${from}+int(rand()*${to - from + 1});` +
  ` if(c<2048) printf "%c%c",192+int(c/64),128+c%64; else printf "%c%c%c",224+int(c/4096),128+int(c/64)%64,128+c%64;` +
  ` if(i%60==59) printf "\\r\\n"; else if(i%7==6) printf " "}}'`;

/** The shell command that prints each kind of output, by its size. */
const COMMANDS = {
  // One letter and then `size` combining acute accents, two bytes each.
  marks: (size) => `printf e; awk 'BEGIN{for(i=0;i<${size};i++) printf "\\314\\201"}'`,
  // `size.links` hyperlinks on lines of their own, then `size.inserts` line inserts and deletes of
  // huge counts in a scroll region; the region ends and the cursor goes to the bottom.
  links: ({ links, inserts }) =>
    `awk 'BEGIN{for(i=0;i<${links};i++) printf "\\033]8;id=%d;https://h%d.invalid/\\033\\\\L%d\\033]8;;\\033\\\\\\r\\n",i,i,i;` +
    ` printf "\\033[5;20r"; for(i=0;i<${inserts};i++) printf "\\033[10H\\033[99999999L\\033[99999999M"; printf "\\033[r\\033[999;1H"}'`,
  // Switches to the alternate screen and back, 16 bytes each, `size` bytes in all.
  switches: (size) => `awk 'BEGIN{for(i=0;i<${size / 16};i++) printf "\\033[?1049h\\033[?1049l"}'`,
  // `size` random bytes of 0x80 to 0xff: UTF-8 that is nearly all malformed. A full reset after
  // it undoes whatever modes the odd control function among them set.
  malformed: (size) => `LC_ALL=C tr -dc '\\200-\\377' </dev/urandom | head -c ${size}; printf '\\033c'`,
  // `size` random bytes: malformed UTF-8 and every control function by chance.
  random: (size) => `head -c ${size} /dev/urandom; printf '\\033c'`,
  // `size` characters of a script each: Latin Extended-A and -B, the Arabic letters (which join),
  // the Devanagari consonants, the common CJK ideographs.
  latin: (size) => randomText(0x100, 0x24f, size),
  arabic: (size) => randomText(0x621, 0x64a, size),
  devanagari: (size) => randomText(0x915, 0x939, size),
  cjk: (size) => randomText(0x4e00, 0x9fff, size),
  // No output for `size` seconds: the echo of a pane beside an idle one.
  quiet: (size) => `sleep ${size}`,
};
/** Output a kind's command prints before it counts as begun, beyond the echo of the command. */
const BEGUN_BYTES = { quiet: 0 };

const script = (outputs, keysEach) => `${probePrelude}
const OUTPUTS = ${JSON.stringify(
  outputs.map(({ kind, size }) => ({ kind, command: `${COMMANDS[kind](size)}; echo; echo ${end(kind)}`, ended: ended(kind), begun: BEGUN_BYTES[kind] ?? 2048 })),
)};
const KEYS_EACH = ${keysEach};
const epoch = (at) => performance.timeOrigin + at;
const paneOf = (element) => element?.closest?.('[data-term-mount]')?.getAttribute('data-term-mount') ?? null;
const centre = (id) => {
  const r = document.querySelector('[data-term-mount="' + id + '"]').getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
};
const lines = (id, from = 0) => {
  const buffer = probe.term(id).buffer.active;
  const text = [];
  for (let y = Math.max(0, from); y < buffer.length; y++) text.push(buffer.getLine(y)?.translateToString(true) ?? '');
  return text;
};
// The rows up to the cursor's and a few above, where an end line just printed is.
const tail = (id) => {
  const buffer = probe.term(id).buffer.active;
  return lines(id, buffer.baseY + buffer.cursorY - 4).slice(0, 5);
};
// What the output pane shows once an output has ended, by kind.
const CHECKS = {
  marks: (id) => {
    const buffer = probe.term(id).buffer.active;
    for (let y = 0; y < buffer.length; y++) {
      const chars = buffer.getLine(y)?.getCell(0)?.getChars() ?? '';
      if (chars.startsWith('e\\u0301')) return { cell: chars.length };
    }
    return { cell: 0 };
  },
  links: (id) => {
    const numbers = lines(id).flatMap((text) => (/^L[0-9]+$/.test(text) ? [Number(text.slice(1))] : []));
    const rising = numbers.every((n, i) => i === 0 || n > numbers[i - 1]);
    return { first: numbers[0], last: numbers.at(-1), rising, markers: probe.term(id).markers.length };
  },
  switches: (id) => ({ screen: probe.term(id).buffer.active.type }),
};
window.addEventListener('load', async () => { try {
  const [outPane, typePane] = await probe.ready(2);
  document.addEventListener('focusin', (e) => report({ step: 'focused', pane: paneOf(e.target) }), true);
  // Each change of the typed line's length, and all that was echoed so far.
  let echoed = 0;
  let shown = 0;
  const prompt = probe.cursorLine(typePane).length;
  probe.term(typePane).onWriteParsed(() => {
    const n = Math.max(0, probe.cursorLine(typePane).length - prompt);
    if (n === shown) return;
    if (n > shown) echoed += n - shown;
    shown = n;
    requestAnimationFrame(() => report({ step: 'echoed', n, at: epoch(performance.now()) }));
  });
  let arrived = 0;
  await window.__tarnwickBridge.listen('pty:output', ({ payload }) => {
    if (payload.id === outPane) arrived += payload.data.length * 3 / 4;
  });
  report({ step: 'ready', pane: typePane, centre: centre(typePane) });
  await probe.whenParsed(typePane, () => echoed > 0);
  for (const { kind, command, ended, begun } of OUTPUTS) {
    probe.term(outPane).reset();
    arrived = 0;
    probe.type(outPane, command + '\\r');
    await probe.whenParsed(outPane, () => arrived > command.length + begun);
    report({ step: 'begun', kind, at: epoch(performance.now()) });
    const from = echoed;
    await probe.whenParsed(outPane, () => tail(outPane).includes(ended));
    if (echoed - from < KEYS_EACH) await probe.whenParsed(typePane, () => echoed - from >= KEYS_EACH);
    report({ step: 'finished', kind, at: epoch(performance.now()), shown: CHECKS[kind]?.(outPane) ?? {} });
  }
  report({ step: 'done' });
} catch (error) { report({ step: 'error', error: String(error) }); } });
`;

/**
 * Runs `outputs` ({ kind, size } each; kinds: those of COMMANDS) in turn and
 * resolves to one record per output run: { kind, keys (the echo times of the keys sent while it
 * ran, in ms), shown (what the pane showed once it ended) }. A key whose echo has not been painted
 * `keyTimeoutMs` after it was sent ends the run there: the output then running gets `frozen: true`
 * and the outputs after it are left out. `program` is the executable to run (the build's by default).
 */
export async function runHostileEcho({ outputs, keysEach = 1, keyTimeoutMs = 20000, program }) {
  const host = await startHost({ script: script(outputs, keysEach), configFile: appConfig({ panes: 2 }), program });
  // The first report so far that `wanted` accepts, or null.
  const taken = (wanted) => {
    const found = host.take((r) => wanted(r) || r.step === 'error');
    if (found?.step === 'error') throw new Error(found.error);
    return found;
  };
  try {
    const ready = await host.step('ready', 60000);
    const window = await host.windowId();
    await host.x('xdotool', ['mousemove', '--window', window, String(ready.centre.x), String(ready.centre.y), 'click', '1']);
    const focused = await host.next((r) => r.step === 'focused' && r.pane === ready.pane, 10000).catch(() => null);
    if (!focused) throw new Error(`a click on the pane did not give it the keyboard focus; program output:\n${host.log.join('\n')}`);

    const runs = [];
    let running = null;
    let typed = 0;
    for (let key = 0; ; key++) {
      for (let report; (report = taken((r) => r.step === 'begun' || r.step === 'finished')); ) {
        if (report.step === 'begun') running = runs[runs.push({ kind: report.kind, keys: [] }) - 1];
        else {
          running.shown = report.shown;
          running = null;
        }
      }
      if (taken((r) => r.step === 'done')) return runs;
      const clear = typed === LINE_KEYS;
      const sent = Date.now();
      await host.x('xdotool', clear ? ['key', 'ctrl+u'] : ['type', '--', String.fromCharCode(97 + (key % 26))]);
      typed = clear ? 0 : typed + 1;
      const echo = await host.next((r) => r.step === 'echoed' && r.n === typed, keyTimeoutMs).catch(() => null);
      if (!echo) {
        if (running) running.frozen = true;
        else runs.push({ kind: outputs[runs.length]?.kind ?? 'none', keys: [], frozen: true });
        return runs;
      }
      if (!clear && running) running.keys.push(echo.at - sent);
      await new Promise((resolve) => setTimeout(resolve, 50 + Math.random() * 100));
    }
  } finally {
    await host.close().catch(() => {});
    await Promise.race([host.exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    await host.stop();
  }
}
