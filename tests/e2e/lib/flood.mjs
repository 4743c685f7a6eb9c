// The flood scenario on the real program, shared by the flood test (short phases) and the flood
// benchmark (long ones): eight panes; first Ctrl+C typed into a quiet pane running `sleep` (the
// baseline); then `yes` in one pane while another is used by typing into it, then Ctrl+C typed
// into the flooding pane; then `cat /dev/urandom | base64` in all eight, then Ctrl+C typed into
// one of them. The memory of the host and its web-view processes is sampled through each phase
// once its flood has warmed up (WARM_UP_BYTES). Each Ctrl+C, and each of the first keys typed into
// the other pane, is timed from the moment the key is sent to the window until the frame after its
// answer (the prompt, the key's echo) has been parsed: a page whose one thread is busy takes the
// key late, so the page's own clock would not see that wait.
import { startHost } from '../host-app.mjs';
import { appConfig, hostMemory, probePrelude } from './app-probe.mjs';

/** What is typed into the other pane during the yes flood; only its plain words are typed key by key. */
const WORDS = 'echo usable';
const COMMAND = `${WORDS}-$((6*7))`;
/**
 * The output a phase's flood brings the page before its memory is sampled: the web view grows by
 * a few hundred MiB as a flood starts, over some 3 MiB of output, which takes a loaded machine
 * longer than a third of a short phase.
 */
const WARM_UP_BYTES = 8 * 1024 * 1024;

const floodScript = `${probePrelude}
const tail = (id, rows = 6) => {
  const buffer = probe.term(id).buffer.active;
  const last = buffer.baseY + buffer.cursorY;
  let text = '';
  for (let y = Math.max(0, last - rows); y <= last; y++) text += (buffer.getLine(y)?.translateToString(true) ?? '') + '\\n';
  return text;
};
const epoch = (at) => performance.timeOrigin + at;
let interruptSeen = false;
// The pane whose terminal an element belongs to, if any.
const paneOf = (element) => element?.closest?.('[data-term-mount]')?.getAttribute('data-term-mount') ?? null;
// Where the keyboard focus goes and where each key lands: when a key seems lost, the program's
// output shows which of the two it was.
document.addEventListener('focusin', (e) => report({ step: 'focused', pane: paneOf(e.target) }), true);
document.addEventListener('keydown', (e) => {
  if (e.ctrlKey && !e.shiftKey && e.key.toLowerCase() === 'c') interruptSeen = true;
  report({ step: 'key', key: e.key, pane: paneOf(document.activeElement) });
}, true);
const centre = (id) => {
  const r = document.querySelector('[data-term-mount="' + id + '"]').getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
};
const interrupted = async (id) => {
  const painted = await probe.whenParsed(id, () => interruptSeen && probe.PROMPT.test(probe.cursorLine(id)));
  interruptSeen = false;
  return epoch(painted);
};
// Reports each longer part of the command that the pane's prompt line shows, with when it was painted.
const COMMAND = ${JSON.stringify(COMMAND)};
const watchTyping = (id) => {
  let shown = 0;
  const subscription = probe.term(id).onWriteParsed(() => {
    const typed = probe.cursorLine(id).replace(/^bash-[0-9.]+[#$] /, '');
    if (typed.length <= shown || !COMMAND.startsWith(typed)) return;
    shown = typed.length;
    if (shown === COMMAND.length) subscription.dispose();
    const n = shown;
    requestAnimationFrame(() => report({ step: 'echoed', n, at: epoch(performance.now()) }));
  });
};
window.addEventListener('load', async () => { try {
  const ids = await probe.ready(8);
  let received = 0;
  let onReceived = () => {};
  await window.__tarnwick.app.ctrl.backend.onOutput((_id, data) => {
    received += data.length;
    onReceived();
  });
  const warmedUp = () => {
    const until = received + ${WARM_UP_BYTES};
    return new Promise((resolve) => { onReceived = () => received >= until && resolve(); });
  };
  report({ step: 'ready', ids, centres: ids.map(centre) });
  const [yesPane, usablePane, stopPane] = ids;
  const quietPane = ids[7];
  probe.type(quietPane, 'sleep 600\\r');
  await probe.whenParsed(quietPane, () => tail(quietPane).includes('sleep 600'));
  report({ step: 'sleeping' });
  report({ step: 'quiet-stopped', at: await interrupted(quietPane) });
  watchTyping(usablePane);
  const yesWarm = warmedUp();
  probe.type(yesPane, 'yes\\r');
  report({ step: 'yes' });
  await yesWarm;
  report({ step: 'yes-warm' });
  await probe.whenParsed(usablePane, () => tail(usablePane).includes('usable-42'));
  report({ step: 'usable' });
  report({ step: 'yes-stopped', at: await interrupted(yesPane) });
  const base64Warm = warmedUp();
  for (const id of ids) probe.type(id, 'cat /dev/urandom | base64\\r');
  report({ step: 'base64' });
  await base64Warm;
  report({ step: 'base64-warm' });
  report({ step: 'base64-stopped', at: await interrupted(stopPane) });
} catch (error) { report({ step: 'error', error: String(error) }); } });
`;

/**
 * Runs the scenario and resolves to { samples: { yes, base64 } (memory samples, MiB, with `t` in
 * seconds from the phase's start), echoMs (each timed key's echo in the other pane during the yes
 * flood), usableMs (from the first key to the command's answer), interruptMs: { quiet, yes, base64 } }.
 * The first `echoKeys` keys of the command (at most those of its words) are typed and timed one at
 * a time, the rest in one go.
 * `log` is told of each phase. `program` is the executable to run (default: this build's).
 */
export async function runFlood({ yesSeconds, base64Seconds, scrollback, echoKeys = 3, cwd = '/tmp', log = () => {}, program }) {
  const host = await startHost({ script: floodScript, configFile: appConfig({ panes: 8, scrollback, cwd }), ...(program ? { program } : {}) });
  const sampleFor = async (seconds) => {
    const samples = [];
    const start = Date.now();
    while (Date.now() - start < seconds * 1000) {
      const m = await hostMemory(host.pid);
      samples.push({ t: (Date.now() - start) / 1000, rss: m.rss, pss: m.pss });
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    return samples;
  };
  try {
    const { ids, centres } = await host.step('ready', 60000);
    const window = await host.windowId();
    const click = ({ x, y }) => host.x('xdotool', ['mousemove', '--window', window, String(x), String(y), 'click', '1']);
    // Resolves with the milliseconds from sending Ctrl+C to the prompt painted again.
    const interrupt = async (centre, stopped) => {
      await click(centre);
      const sent = Date.now();
      await host.x('xdotool', ['key', 'ctrl+c']);
      return (await host.step(stopped, 10000)).at - sent;
    };

    await host.step('sleeping', 10000);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const quiet = await interrupt(centres[7], 'quiet-stopped');

    await host.step('yes', 10000);
    await host.step('yes-warm', 60000);
    log(`yes in one pane for ${yesSeconds} s`);
    const yes = await sampleFor(yesSeconds);
    while (host.take((r) => r.step === 'focused')); // the focus reports so far are not the click's
    await click(centres[1]);
    const focused = await host.next((r) => r.step === 'focused' && r.pane === ids[1], 10000).catch(() => null);
    if (!focused) throw new Error(`a click on the other pane during the yes flood did not give it the keyboard focus; program output:\n${host.log.join('\n')}`);
    const typed = Date.now();
    const echoMs = [];
    for (let n = 1; n <= Math.min(echoKeys, WORDS.length); n++) {
      const sent = Date.now();
      await host.x('xdotool', ['type', '--', COMMAND[n - 1]]);
      echoMs.push((await host.next((r) => r.step === 'echoed' && r.n >= n, 20000)).at - sent);
    }
    if (echoMs.length < COMMAND.length) await host.x('xdotool', ['type', '--delay', '20', '--', COMMAND.slice(echoMs.length)]);
    await host.x('xdotool', ['key', 'Return']);
    await host.step('usable', 20000);
    const usableMs = Date.now() - typed;
    const yesInterrupt = await interrupt(centres[0], 'yes-stopped');

    await host.step('base64', 10000);
    await host.step('base64-warm', 60000);
    log(`cat /dev/urandom | base64 in eight panes for ${base64Seconds} s`);
    const base64 = await sampleFor(base64Seconds);
    const base64Interrupt = await interrupt(centres[2], 'base64-stopped');
    return { samples: { yes, base64 }, echoMs, usableMs, interruptMs: { quiet, yes: yesInterrupt, base64: base64Interrupt } };
  } finally {
    await host.close().catch(() => {});
    await Promise.race([host.exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    await host.stop();
  }
}

/** The highest total resident size (MiB) in each of `parts` equal spans of a phase's samples. */
export function peaks(samples, parts) {
  const span = samples[samples.length - 1].t / parts;
  return Array.from({ length: parts }, (_, i) =>
    Math.max(...samples.filter((s) => s.t >= i * span && (s.t < (i + 1) * span || i === parts - 1)).map((s) => s.rss)),
  );
}

/** The highest total resident size (MiB) of each half of a phase's samples. */
export function halves(samples) {
  const [first, second] = peaks(samples, 2);
  return { first, second };
}
