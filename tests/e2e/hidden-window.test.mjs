// The real program under Xvfb: a program keeps running while the window is hidden. A hidden page
// draws no frames, and the host reads a session only as far as the page takes its output in, so
// output that waited for frames would stop the program until the window was shown again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startHost } from './host-app.mjs';
import { appConfig, probePrelude } from './lib/app-probe.mjs';

const script = `${probePrelude}
window.addEventListener('load', async () => {
  const [id] = await probe.ready(1);
  probe.type(id, 'i=0; while true; do i=$((i+1)); echo line-$i; done\\r');
  const counted = () => {
    const buffer = probe.term(id).buffer.active;
    const text = buffer.getLine(buffer.baseY + buffer.cursorY - 1)?.translateToString(true) ?? '';
    return Number(/^line-(\\d+)$/.exec(text)?.[1] ?? 0);
  };
  for (;;) {
    await probe.sleep(500);
    report({ step: 'tick', hidden: document.hidden, count: counted() });
  }
});`;

let host;
const ticks = { shown: [], hidden: [] };
before(async () => {
  host = await startHost({ script, configFile: appConfig({ panes: 1, scrollback: 1000 }) });
  const window = await host.windowId();
  const tick = () => host.next((r) => r.step === 'tick', 10000);
  while ((await tick()).count === 0);
  await host.x('xdotool', ['windowunmap', window]);
  while (!(await tick()).hidden);
  for (let i = 0; i < 6; i++) ticks.hidden.push(await tick());
  await host.x('xdotool', ['windowmap', window]);
  while ((await tick()).hidden);
  // Shown again, the page may take a moment on a busy machine to draw before it takes output in:
  // the ticks kept are the first two that count more lines than the tick before them.
  let floor = ticks.hidden[ticks.hidden.length - 1].count;
  for (const deadline = Date.now() + 30000; ticks.shown.length < 2 && Date.now() < deadline; ) {
    const shown = await tick();
    if (shown.count > floor) ticks.shown.push(shown);
    floor = Math.max(floor, shown.count);
  }
});
after(async () => {
  await host?.stop();
});

test('output keeps flowing while the window is hidden, and after it is shown again', () => {
  const counts = (list) => list.map((t) => t.count);
  assert.ok(ticks.hidden.every((t) => t.hidden), JSON.stringify(ticks.hidden));
  const hidden = counts(ticks.hidden);
  assert.ok(hidden[hidden.length - 1] > hidden[0] + 1000, `hidden: ${hidden.join(', ')}`);
  const shown = counts(ticks.shown);
  assert.equal(shown.length, 2, `shown: ${shown.join(', ')} in 30 s after ${hidden[hidden.length - 1]}`);
});
