// Memory after churn: the proportional set size (Pss) of the real window's web content process
// after it settled at the start, and after 300 cycles of a new tab (waited for until its shell
// prompts) and its close, settled again (the median of five samples a second apart). With
// --against <executable>, another build runs the same cycles, interleaved (its own page is
// compiled into it), and its figures are printed beside these. Prints, last, the growth in MiB of
// this build's web process over the cycles (the median over the rounds).
//   node bench/window/tab-churn.mjs [rounds=1] [--cycles N] [--against <executable>]
import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig, hostMemory, probePrelude } from '../../tests/e2e/lib/app-probe.mjs';
import { benchArguments } from './builds.mjs';

const { option, positional, programs } = benchArguments();
const cycles = Number(option('--cycles', 300));
const rounds = Number(positional[0] ?? 1);

const script = `${probePrelude}
window.addEventListener('load', async () => { try {
  let [pane] = await probe.ready(1);
  report({ step: 'ready' });
  // Started once the memory at the start is measured: the pointer moved to the window's corner.
  await new Promise((resolve) => window.addEventListener('mousemove', (e) => e.clientX <= 3 && e.clientY <= 3 && resolve()));
  const ctrl = window.__tarnwick.app.ctrl;
  for (let i = 0; i < ${cycles}; i++) {
    await ctrl.addTab();
    const tab = ctrl.store.tab;
    for (;;) {
      const [id] = await probe.ready(1);
      if (id !== pane) { pane = id; break; }
      await probe.sleep(20);
    }
    await ctrl.closeTab(tab.id);
  }
  report({ step: 'churned' });
} catch (e) { report({ step: 'error', error: String(e && e.stack || e) }); } });
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** The web content process's Pss in MiB, the median of five samples a second apart. */
async function webPss(host) {
  const samples = [];
  for (let i = 0; i < 5; i++) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const { processes } = await hostMemory(host.pid);
    samples.push(processes.filter((p) => p.name.startsWith('WebKitWebProces')).reduce((sum, p) => sum + p.pss, 0));
  }
  return median(samples);
}

async function churn(program) {
  const host = await startHost({ script, configFile: appConfig({ panes: 1 }), program });
  try {
    await host.step('ready', 60000);
    const before = await webPss(host);
    const win = await host.windowId();
    await host.x('xdotool', ['mousemove', '--window', win, '200', '200', 'mousemove', '--window', win, '2', '2']);
    const done = await host.next((r) => r.step === 'churned' || r.step === 'error', 30 * 60000);
    if (done.step === 'error') throw new Error(done.error);
    return { before, after: await webPss(host) };
  } finally {
    await host.close().catch(() => {});
    await host.stop();
  }
}

const growth = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
for (let r = 1; r <= rounds; r++) {
  for (const [name, program] of Object.entries(programs)) {
    const { before, after } = await churn(program);
    growth[name].push(after - before);
    console.log(`round ${r}, ${name} build: web process Pss ${before.toFixed(1)} MiB at the start, ${after.toFixed(1)} MiB after ${cycles} tab cycles`);
  }
}
for (const [name, values] of Object.entries(growth)) console.log(`${name} build: median growth ${median(values).toFixed(1)} MiB`);
console.log(`tab-churn pss-mib: ${median(growth.this).toFixed(1)}`);
