// Hostile output in one pane of the real program under Xvfb while keys are typed into another:
// each key's echo arrives, the page runs every output to its end, and the pane shows what it
// should (a bounded run of marks, the links' text in order and no link kept, the normal screen
// after the switches). The runs of marks and of links are the sizes that held the page for
// minutes; bench/window/hostile-echo.mjs times the echoes at full size.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';

import { runHostileEcho } from './lib/hostile-echo.mjs';

const OUTPUTS = [
  { kind: 'marks', size: 20000 },
  { kind: 'links', size: { links: 30000, inserts: 2000 } },
  { kind: 'switches', size: 32768 },
  { kind: 'malformed', size: 262144 },
];

let runs;
before(async () => {
  runs = await runHostileEcho({ outputs: OUTPUTS, keysEach: 2 });
});

test('a key typed into another pane echoes during each hostile output', (t) => {
  t.diagnostic(runs.map(({ kind, keys }) => `${kind}: ${keys.map((ms) => ms.toFixed(0)).join(', ')} ms`).join('; '));
  const frozen = runs.find((run) => run.frozen);
  assert.equal(frozen, undefined, `no echo 20 s after a key during the ${frozen?.kind} output`);
  assert.deepEqual(
    runs.map((run) => run.kind),
    OUTPUTS.map((output) => output.kind),
  );
});

test('each pane shows what its output leaves', () => {
  const shown = Object.fromEntries(runs.filter((run) => run.shown).map((run) => [run.kind, run.shown]));
  assert.deepEqual(Object.keys(shown), OUTPUTS.map((output) => output.kind), 'the outputs that ran to their end');
  // One letter and a few dozen marks: the rest of the 20000 are dropped.
  assert.ok(shown.marks.cell > 10 && shown.marks.cell < 200, `the cell holds ${shown.marks.cell} code units`);
  assert.deepEqual(shown.links, { first: 0, last: 29999, rising: true, markers: 0 });
  assert.deepEqual(shown.switches, { screen: 'normal' });
});
