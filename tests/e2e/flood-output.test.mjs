// A flood of output in the real program under Xvfb: `yes` in one pane, then base64 of random bytes
// in eight. The host's and the web view's memory stays bounded (no growth over the second half of
// each phase, under 1.5 GiB together), another pane stays usable, and a typed Ctrl+C stops the
// flood. The phases are short here; bench/window/flood.mjs runs them for 60 and 30 s.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';

import { halves, runFlood } from './lib/flood.mjs';

const GIB = 1024;
// Growth a phase's second half may show over its first: the garbage collector's saw-tooth, not a
// trend (an unbounded queue grew by hundreds of MiB per half here).
const SLACK_MIB = 96;

let result;
before(async () => {
  // A short scrollback fills within the first second, so what the halves compare is the flood's
  // own footprint, not the terminals' buffers and the collector settling on them (the benchmark
  // runs the default 100000 lines).
  result = await runFlood({ yesSeconds: 10, base64Seconds: 10, scrollback: 1000 });
});

test('memory stays bounded while the panes flood', () => {
  for (const [phase, samples] of Object.entries(result.samples)) {
    const { first, second } = halves(samples);
    assert.ok(second <= first + SLACK_MIB, `${phase}: ${first.toFixed(0)} MiB, then ${second.toFixed(0)} MiB`);
    assert.ok(second < 1.5 * GIB, `${phase}: ${second.toFixed(0)} MiB resident`);
  }
});

test('another pane stays usable and a typed Ctrl+C stops the flood', (t) => {
  // The scenario waits at most 20 s for the other pane's echo and 10 s for each prompt after Ctrl+C.
  const ms = Object.entries(result.interruptMs).map(([phase, value]) => `${phase} ${value.toFixed(0)} ms`);
  t.diagnostic(`other pane echoed keys in ${result.echoMs.map((n) => n.toFixed(0)).join(', ')} ms and answered in ${result.usableMs} ms; Ctrl+C to prompt: ${ms.join(', ')}`);
  assert.ok(result.interruptMs.yes < 10000, `yes: ${result.interruptMs.yes} ms`);
  assert.ok(result.interruptMs.base64 < 10000, `base64: ${result.interruptMs.base64} ms`);
});
