// Memory: the resident size (Rss) and proportional set size (Pss, shared pages divided among the
// processes that map them) of the host process and its web-view processes, (a) with one idle pane
// and (b) with eight panes whose terminals each hold a full scrollback of 100000 lines. Each case
// is a fresh start of the real program under Xvfb, measured after the output has settled (the
// median of five samples a second apart). Prints each process and, last, the eight-pane total Pss.
//   node bench/window/memory.mjs
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, hostMemory, probePrelude } from '../../tests/e2e/lib/app-probe.mjs';

const SCROLLBACK = 100000;

// Fills every pane's scrollback with `seq` (one row per line) and reports once each buffer holds
// the whole scrollback and the shell is back at its prompt.
const fillScript = (panes, fill) => `${probePrelude}
window.addEventListener('load', async () => {
  const ids = await probe.ready(${panes});
  if (${fill}) for (const id of ids) probe.type(id, 'seq 1 ${SCROLLBACK + 5000}\\r');
  const full = (id) => !${fill} || (probe.term(id).buffer.active.length >= ${SCROLLBACK} && probe.PROMPT.test(probe.cursorLine(id)));
  while (!ids.every(full)) await probe.sleep(200);
  report({ step: 'filled', rows: ids.map((id) => probe.term(id).buffer.active.length) });
});
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(panes, fill, dir) {
  const host = await startHost({ script: fillScript(panes, fill), configFile: appConfig({ panes, scrollback: SCROLLBACK, cwd: dir }) });
  try {
    const { rows } = await host.next((r) => r.step === 'filled', 300000);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const samples = [];
    for (let i = 0; i < 5; i++) {
      samples.push(await hostMemory(host.pid));
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
    const chosen = samples.find((s) => s.pss === median(samples.map((m) => m.pss)));
    return { rows, ...chosen };
  } finally {
    await host.stop();
  }
}

const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-memory-'));
const show = (label, m) => {
  console.log(`${label}: Rss ${m.rss.toFixed(0)} MiB, Pss ${m.pss.toFixed(0)} MiB`);
  for (const p of m.processes) console.log(`  ${p.name} (${p.pid}): Rss ${p.rss.toFixed(0)} MiB, Pss ${p.pss.toFixed(0)} MiB`);
};
try {
  const idle = await measure(1, false, dir);
  show('one idle pane', idle);
  const full = await measure(8, true, dir);
  show(`eight panes, ${full.rows.join('/')} buffer rows`, full);
  console.log(`memory rss-mib: ${full.rss.toFixed(0)}`);
  console.log(`memory pss-mib: ${full.pss.toFixed(0)}`);
} finally {
  await rm(dir, { recursive: true, force: true });
}
