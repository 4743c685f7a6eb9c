// The flood at full length: `yes` in one pane for 60 s, then `cat /dev/urandom | base64` in eight
// panes for 30 s, each pane with the default scrollback of 100000 lines unless told otherwise (the
// scenario of tests/e2e/lib/flood.mjs). Prints the memory of the host and its web-view processes over each
// phase (the peak of each half: no growth in the second means it is bounded), how long another
// pane took to echo each key of a command typed into it during the yes flood (each key sent alone,
// timed from the key sent to its echo painted) and to answer the command, and each typed Ctrl+C's
// time from the key sent to the prompt painted again. Last, the ratio of the Ctrl+C during the
// eight-pane flood to the one into a quiet pane measured first in the same run. With --against
// <executable>, another build runs the same flood next (its own page is compiled into it), for
// `rounds` rounds interleaved, and the Ctrl+C times of both are printed, median over the rounds.
//   node bench/window/flood.mjs [yes seconds=60] [base64 seconds=30] [scrollback=100000] [--against <executable> [--rounds N]]
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { halves, runFlood } from '../../tests/e2e/lib/flood.mjs';
import { benchArguments } from './builds.mjs';

const { option, positional, against, programs } = benchArguments();
const rounds = Number(option('--rounds') ?? 1);
const yesSeconds = Number(positional[0] ?? 60);
const base64Seconds = Number(positional[1] ?? 30);
const scrollback = Number(positional[2] ?? 100000);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const interrupts = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
let result;
for (let round = 1; round <= rounds; round++) {
  for (const [name, program] of Object.entries(programs)) {
    const cwd = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-flood-'));
    try {
      const run = await runFlood({ yesSeconds, base64Seconds, scrollback, echoKeys: Infinity, cwd, log: (text) => console.log(text), program });
      if (name === 'this') result = run;
      interrupts[name].push(run.interruptMs);
      const { quiet, yes, base64 } = run.interruptMs;
      const peaks = Object.entries(run.samples).map(([phase, samples]) => `${phase} ${Math.max(...samples.map((x) => x.pss)).toFixed(0)} MiB`);
      if (against) console.log(`round ${round}, ${name} build: Ctrl+C to prompt painted: quiet pane ${quiet.toFixed(0)} ms, yes flood ${yes.toFixed(0)} ms, eight-pane base64 flood ${base64.toFixed(0)} ms; Pss peak ${peaks.join(', ')}`);
    } finally {
      await rm(cwd, { recursive: true, force: true });
    }
  }
}
if (against) {
  for (const [name, runs] of Object.entries(interrupts)) {
    const of = (phase) => median(runs.map((r) => r[phase])).toFixed(0);
    console.log(`${name} build, median of ${runs.length}: Ctrl+C to prompt painted: quiet pane ${of('quiet')} ms, yes flood ${of('yes')} ms, eight-pane base64 flood ${of('base64')} ms`);
  }
}
for (const [phase, samples] of Object.entries(result.samples)) {
  const { first, second } = halves(samples);
  const peakPss = Math.max(...samples.map((s) => s.pss));
  console.log(`${phase} (scrollback ${scrollback}): resident peak ${first.toFixed(0)} MiB in the first half, ${second.toFixed(0)} MiB in the second (Pss peak ${peakPss.toFixed(0)} MiB), ${samples.length} samples`);
}
const sorted = [...result.echoMs].sort((a, b) => a - b);
console.log(`echo of a key typed into another pane during the yes flood: median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, slowest ${sorted[sorted.length - 1].toFixed(0)} ms (${sorted.length} keys)`);
console.log(`another pane answered a typed command during the yes flood in ${result.usableMs} ms`);
const { quiet, yes, base64 } = result.interruptMs;
console.log(`Ctrl+C to prompt painted: quiet pane ${quiet.toFixed(0)} ms, yes flood ${yes.toFixed(0)} ms, eight-pane base64 flood ${base64.toFixed(0)} ms`);
console.log(`interrupt ratio: ${(base64 / quiet).toFixed(2)}`);
