// The flood's memory with the program's part taken out: the same eight panes of the real window,
// their shells left idle, each terminal fed lines of random base64 straight from page memory (two
// writes of 256 KiB in flight per terminal, the write-callback flow control xterm.js asks for).
// What this shows is what xterm.js and the web view's collector cost on their own once the
// scrollbacks are full, the ceiling the flood benchmark's figures are read against. Prints each
// sample and the peak of each half, last the peak total Pss.
//   node bench/window/flood-ceiling.mjs [seconds=120] [scrollback=100000]
import { startHost } from '../../tests/e2e/host-app.mjs';
import { halves } from '../../tests/e2e/lib/flood.mjs';
import { appConfig, hostMemory, probePrelude } from '../../tests/e2e/lib/app-probe.mjs';

const seconds = Number(process.argv[2] ?? 120);
const scrollback = Number(process.argv[3] ?? 100000);

const script = `${probePrelude}
window.addEventListener('load', async () => {
  const ids = await probe.ready(8);
  const digits = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  let text = '';
  while (text.length < 262144) {
    let line = '';
    for (let i = 0; i < 76; i++) line += digits[(Math.random() * 64) | 0];
    text += line + '\\r\\n';
  }
  const block = new TextEncoder().encode(text);
  for (const id of ids) {
    const term = probe.term(id);
    let pending = 0;
    const more = () => {
      while (pending < 2) {
        pending++;
        term.write(block.slice(), () => { pending--; more(); });
      }
    };
    more();
  }
  report({ step: 'flooding' });
});`;

const host = await startHost({ script, configFile: appConfig({ panes: 8, scrollback }) });
const samples = [];
try {
  await host.next((r) => r.step === 'flooding', 60000);
  const start = Date.now();
  while (Date.now() - start < seconds * 1000) {
    const m = await hostMemory(host.pid);
    samples.push({ t: (Date.now() - start) / 1000, rss: m.rss, pss: m.pss });
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
} finally {
  await host.stop();
}
for (const s of samples.filter((_, i) => i % 10 === 0)) console.log(`${s.t.toFixed(0)} s: Rss ${s.rss.toFixed(0)} MiB, Pss ${s.pss.toFixed(0)} MiB`);
const { first, second } = halves(samples);
console.log(`xterm.js alone, eight terminals (scrollback ${scrollback}) for ${seconds} s: resident peak ${first.toFixed(0)} MiB in the first half, ${second.toFixed(0)} MiB in the second`);
console.log(`flood-ceiling pss-mib: ${Math.max(...samples.map((s) => s.pss)).toFixed(0)}`);
