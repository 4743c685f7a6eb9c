// A flood of output in the real program under Xvfb: `yes` in one pane, then base64 of random bytes
// in eight. The host's and the web view's memory stays bounded (no growth from the first third of
// each phase to its last, under 1.5 GiB together), another pane stays usable, and a typed Ctrl+C
// stops the flood. The phases are short here; bench/window/flood.mjs runs them for 60 and 30 s.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';

import { peaks, runFlood } from './lib/flood.mjs';

const GIB = 1024;
// Growth from a phase's first third to its last: one swing of the garbage collector's saw-tooth
// reached 123 MiB on a loaded machine, while an unbounded queue grew by hundreds of MiB per half
// here, so by about twice that over two thirds.
const SLACK_MIB = 192;

let result;
before(async () => {
  // A short scrollback fills within the first second, so what the thirds compare is the flood's
  // own footprint, not the terminals' buffers and the collector settling on them (the benchmark
  // runs the default 100000 lines).
  result = await runFlood({ yesSeconds: 10, base64Seconds: 10, scrollback: 1000 });
});

test('memory stays bounded while the panes flood', (t) => {
  for (const [phase, samples] of Object.entries(result.samples)) {
    const thirds = peaks(samples, 3);
    t.diagnostic(`${phase}: peaks of its thirds ${thirds.map((n) => n.toFixed(0)).join(', ')} MiB`);
    const [first, , last] = thirds;
    assert.ok(last <= first + SLACK_MIB, `${phase}: ${first.toFixed(0)} MiB, then ${last.toFixed(0)} MiB`);
    assert.ok(last < 1.5 * GIB, `${phase}: ${last.toFixed(0)} MiB resident`);
  }
});

test('another pane stays usable and a typed Ctrl+C stops the flood', (t) => {
  // The scenario waits at most 20 s for the other pane's echo and 10 s for each prompt after Ctrl+C.
  const ms = Object.entries(result.interruptMs).map(([phase, value]) => `${phase} ${value.toFixed(0)} ms`);
  t.diagnostic(`other pane echoed keys in ${result.echoMs.map((n) => n.toFixed(0)).join(', ')} ms and answered in ${result.usableMs} ms; Ctrl+C to prompt: ${ms.join(', ')}`);
  assert.ok(result.interruptMs.yes < 10000, `yes: ${result.interruptMs.yes} ms`);
  assert.ok(result.interruptMs.base64 < 10000, `base64: ${result.interruptMs.base64} ms`);
});
