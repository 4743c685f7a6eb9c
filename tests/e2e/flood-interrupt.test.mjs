// Ctrl+C typed into one of eight panes that all flood with output that is costly to parse
// (switches to the alternate screen and back), in the real program under Xvfb. What stands between
// the key and the prompt is that pane's output already on its way: the window of output a session
// may have in flight follows what the page can parse in a short time, and the pane typed into has
// its output parsed first. So the prompt comes about as soon as after Ctrl+C in a quiet pane,
// measured first in the same run; with a window of a fixed size and every pane parsed in turn, it
// took seconds.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startHost } from './host-app.mjs';
import { appConfig, probePrelude } from './lib/app-probe.mjs';

/** What the flood brings each pane before Ctrl+C: enough for the page to have measured its cost. */
const FLOODED_BYTES = 2 * 1024 * 1024;
/**
 * How many times the quiet pane's Ctrl+C the flooded one may take. The pane's output in flight
 * costs about a tenth of a second to parse: 7 to 9 times a quiet Ctrl+C's round here, 13 times on
 * two busy cores. Each pane's full window of 768 KiB of this output, parsed in turn with the seven
 * others', made it 230 to 500 times.
 */
const SLOWER_AT_MOST = 40;

const script = `${probePrelude}
window.addEventListener('load', async () => { try {
  const ids = await probe.ready(8);
  const received = new Map(ids.map((id) => [id, 0]));
  // Told of each pane's output as it comes: resolves a wait whose test then holds.
  let arrived = () => {};
  await window.__tarnwick.app.ctrl.backend.onOutput((id, data) => {
    received.set(id, received.get(id) + data.length);
    arrived();
  });
  let interrupted = null;
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey && e.key.toLowerCase() === 'c') interrupted = document.activeElement?.closest?.('[data-term-mount]')?.getAttribute('data-term-mount') ?? null;
  }, true);
  // The time of the frame after the pane shows its prompt again, once a Ctrl+C was typed into it.
  const stopped = (id) => probe.whenParsed(id, () => interrupted === id && probe.PROMPT.test(probe.cursorLine(id)))
    .then((at) => { interrupted = null; return performance.timeOrigin + at; });
  const centre = (id) => {
    const r = document.querySelector('[data-term-mount="' + id + '"]').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  };
  const quiet = ids[7];
  probe.type(quiet, 'sleep 600\\r');
  await probe.whenParsed(quiet, () => probe.cursorLine(quiet).includes('sleep 600') || received.get(quiet) > 0);
  report({ step: 'ready', centres: ids.map(centre) });
  report({ step: 'quiet-stopped', at: await stopped(quiet) });
  for (const id of ids) probe.type(id, "yes $'\\\\e[?1049h\\\\e[?1049l'\\r");
  const start = new Map(received);
  await new Promise((resolve) => {
    arrived = () => {
      if (ids.every((id) => received.get(id) - start.get(id) >= ${FLOODED_BYTES})) resolve();
    };
  });
  report({ step: 'flooding' });
  report({ step: 'flood-stopped', at: await stopped(ids[2]) });
} catch (error) { report({ step: 'error', error: String(error) }); } });
`;

test('Ctrl+C in one of eight panes flooding with costly output comes back about as fast as in a quiet one', async (t) => {
  const host = await startHost({ script, configFile: appConfig({ panes: 8 }) });
  try {
    const { centres } = await host.step('ready', 60000);
    const window = await host.windowId();
    const interrupt = async (centre, stopped) => {
      await host.x('xdotool', ['mousemove', '--window', window, String(centre.x), String(centre.y), 'click', '1']);
      const sent = Date.now();
      await host.x('xdotool', ['key', 'ctrl+c']);
      return (await host.step(stopped, 60000)).at - sent;
    };
    const quiet = await interrupt(centres[7], 'quiet-stopped');
    await host.step('flooding', 120000);
    const flooded = await interrupt(centres[2], 'flood-stopped');
    t.diagnostic(`Ctrl+C to prompt: quiet pane ${quiet.toFixed(0)} ms, one of eight flooding panes ${flooded.toFixed(0)} ms`);
    assert.ok(flooded <= SLOWER_AT_MOST * Math.max(quiet, 1), `${flooded.toFixed(0)} ms against ${quiet.toFixed(0)} ms in a quiet pane`);
  } finally {
    // The shells and their floods end with the program's terminals.
    await host.stop();
  }
});
