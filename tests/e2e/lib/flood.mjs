// The flood scenario on the real program, shared by the flood test (short phases) and the flood
// benchmark (long ones): eight panes; first Ctrl+C typed into a quiet pane running `sleep` (the
// baseline); then `yes` in one pane while another is used by typing into it, then Ctrl+C typed
// into the flooding pane; then `cat /dev/urandom | base64` in all eight, then Ctrl+C typed into
// one of them. The memory of the host and its web-view processes is
// sampled all along; the page measures each Ctrl+C from the key to the prompt painted again.
import { startHost } from '../host-app.mjs';
import { appConfig, hostMemory, probePrelude } from './app-probe.mjs';

const floodScript = `${probePrelude}
const tail = (id, rows = 6) => {
  const buffer = probe.term(id).buffer.active;
  const last = buffer.baseY + buffer.cursorY;
  let text = '';
  for (let y = Math.max(0, last - rows); y <= last; y++) text += (buffer.getLine(y)?.translateToString(true) ?? '') + '\\n';
  return text;
};
let interruptAt = null;
document.addEventListener('keydown', (e) => {
  if (e.ctrlKey && !e.shiftKey && e.key.toLowerCase() === 'c') interruptAt ??= performance.now();
}, true);
const centre = (id) => {
  const r = document.querySelector('[data-term-mount="' + id + '"]').getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
};
const interrupted = async (id) => {
  const painted = await probe.whenParsed(id, () => interruptAt !== null && probe.PROMPT.test(probe.cursorLine(id)));
  const ms = painted - interruptAt;
  interruptAt = null;
  return ms;
};
window.addEventListener('load', async () => { try {
  const ids = await probe.ready(8);
  report({ step: 'ready', ids, centres: ids.map(centre) });
  const [yesPane, usablePane, stopPane] = ids;
  const quietPane = ids[7];
  probe.type(quietPane, 'sleep 600\\r');
  await probe.whenParsed(quietPane, () => tail(quietPane).includes('sleep 600'));
  report({ step: 'sleeping' });
  report({ step: 'quiet-stopped', ms: await interrupted(quietPane) });
  probe.type(yesPane, 'yes\\r');
  report({ step: 'yes' });
  await probe.whenParsed(usablePane, () => tail(usablePane).includes('usable-42'));
  report({ step: 'usable' });
  report({ step: 'yes-stopped', ms: await interrupted(yesPane) });
  for (const id of ids) probe.type(id, 'cat /dev/urandom | base64\\r');
  report({ step: 'base64' });
  report({ step: 'base64-stopped', ms: await interrupted(stopPane) });
} catch (error) { report({ step: 'error', error: String(error) }); } });
`;

/**
 * Runs the scenario and resolves to { samples: { yes, base64 } (memory samples, MiB, with `t` in
 * seconds from the phase's start), usableMs, interruptMs: { quiet, yes, base64 } }. `log` is told of
 * each phase.
 */
export async function runFlood({ yesSeconds, base64Seconds, scrollback, cwd = '/tmp', log = () => {} }) {
  const host = await startHost({ script: floodScript, configFile: appConfig({ panes: 8, scrollback, cwd }) });
  const step = async (name, timeoutMs) => {
    const found = await host.next((r) => r.step === name || r.step === 'error', timeoutMs);
    if (found.step === 'error') throw new Error(found.error);
    return found;
  };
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
    const { centres } = await step('ready', 60000);
    const window = await host.windowId();
    const click = ({ x, y }) => host.x('xdotool', ['mousemove', '--window', window, String(x), String(y), 'click', '1']);
    const interrupt = async (centre) => {
      await click(centre);
      await host.x('xdotool', ['key', 'ctrl+c']);
    };

    await step('sleeping', 10000);
    await new Promise((resolve) => setTimeout(resolve, 300));
    await interrupt(centres[7]);
    const quietStopped = await step('quiet-stopped', 10000);

    await step('yes', 10000);
    log(`yes in one pane for ${yesSeconds} s`);
    const yes = await sampleFor(yesSeconds);
    const typed = Date.now();
    await click(centres[1]);
    await host.x('xdotool', ['type', '--delay', '20', 'echo usable-$((6*7))']);
    await host.x('xdotool', ['key', 'Return']);
    await step('usable', 20000);
    const usableMs = Date.now() - typed;
    await interrupt(centres[0]);
    const yesStopped = await step('yes-stopped', 10000);

    await step('base64', 10000);
    log(`cat /dev/urandom | base64 in eight panes for ${base64Seconds} s`);
    const base64 = await sampleFor(base64Seconds);
    await interrupt(centres[2]);
    const base64Stopped = await step('base64-stopped', 10000);
    return { samples: { yes, base64 }, usableMs, interruptMs: { quiet: quietStopped.ms, yes: yesStopped.ms, base64: base64Stopped.ms } };
  } finally {
    await host.close().catch(() => {});
    await Promise.race([host.exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    await host.stop();
  }
}

/** The highest total resident size (MiB) of each half of a phase's samples. */
export function halves(samples) {
  const mid = samples[samples.length - 1].t / 2;
  const peak = (list) => Math.max(...list.map((s) => s.rss));
  return { first: peak(samples.filter((s) => s.t < mid)), second: peak(samples.filter((s) => s.t >= mid)) };
}
