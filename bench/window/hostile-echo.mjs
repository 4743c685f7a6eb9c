// Echo in one pane of the real window while another prints hostile output (the scenario of
// tests/e2e/lib/hostile-echo.mjs at full size): a run of 20000 combining marks, 30000 hyperlinks
// followed by 20000 line inserts and deletes in a scroll region, 256 KiB of alternate-screen
// switches, a million random characters each of Latin Extended, Arabic, Devanagari and CJK text,
// 4 MB of bytes 0x80 to 0xff (malformed UTF-8) and 4 MB of random bytes. Keys are typed
// one at a time into the other pane all along, each timed from the key sent to its echo painted.
// The baseline, measured first in every round: the same keys while the pane beside sleeps. A key
// not echoed within 60 s counts as a frozen page: the program is started again for the outputs
// left. With --against <executable>, another build runs the same rounds, interleaved (its own
// page is compiled into it), and its figures are printed beside these. Prints each output's
// median and slowest echo over all rounds and, last, the ratio of the slowest echo during the
// hostile outputs to the median echo beside the sleeping pane.
//   node bench/window/hostile-echo.mjs [rounds=3] [--against <executable>]
import { runHostileEcho } from '../../tests/e2e/lib/hostile-echo.mjs';
import { benchArguments } from './builds.mjs';

const { positional, against, programs } = benchArguments();
const rounds = Number(positional[0] ?? 3);
const KEY_TIMEOUT_MS = 60000;

const OUTPUTS = [
  { kind: 'quiet', size: 5 },
  { kind: 'marks', size: 20000 },
  { kind: 'links', size: { links: 30000, inserts: 20000 } },
  { kind: 'switches', size: 262144 },
  { kind: 'latin', size: 1000000 },
  { kind: 'arabic', size: 1000000 },
  { kind: 'devanagari', size: 1000000 },
  { kind: 'cjk', size: 1000000 },
  { kind: 'malformed', size: 4000000 },
  // Last: random bytes ask the terminal questions, whose answers reach the shell's input after
  // the output and would run into the next command.
  { kind: 'random', size: 4000000 },
];

/** Every output once in `program`, started again after a frozen one; one record per output. */
async function round(program) {
  const records = [];
  while (records.length < OUTPUTS.length) {
    const runs = await runHostileEcho({ outputs: OUTPUTS.slice(records.length), keysEach: 5, keyTimeoutMs: KEY_TIMEOUT_MS, program });
    if (runs.length === 0) throw new Error('the program ran no output');
    records.push(...runs);
  }
  return records;
}

const keys = Object.fromEntries(Object.keys(programs).map((name) => [name, Object.fromEntries(OUTPUTS.map(({ kind }) => [kind, { ms: [], frozen: 0 }]))]));
for (let r = 1; r <= rounds; r++) {
  for (const [name, program] of Object.entries(programs)) {
    for (const { kind, keys: ms, frozen } of await round(program)) {
      keys[name][kind].ms.push(...ms);
      if (frozen) keys[name][kind].frozen++;
    }
    const line = OUTPUTS.map(({ kind }) => `${kind} ${Math.max(0, ...keys[name][kind].ms).toFixed(0)}${keys[name][kind].frozen ? ' frozen' : ''}`);
    console.log(`round ${r}, ${name} build: slowest echo so far (ms): ${line.join(', ')}`);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = ({ ms, frozen }) => {
  if (ms.length === 0 && frozen) return `frozen: no echo ${KEY_TIMEOUT_MS / 1000} s after a key, ${frozen} of ${rounds} rounds`;
  const worst = frozen ? `over ${KEY_TIMEOUT_MS} ms (frozen in ${frozen} of ${rounds} rounds)` : `${Math.max(...ms).toFixed(0)} ms`;
  return `median ${median(ms).toFixed(0)} ms, slowest ${worst} (${ms.length} keys)`;
};
for (const [name, program] of Object.entries(programs)) {
  console.log(`${name} build (${program}), ${rounds} rounds:`);
  for (const { kind } of OUTPUTS) console.log(`  echo beside ${kind}: ${figures(keys[name][kind])}`);
}
const slowest = (name) =>
  Math.max(...OUTPUTS.filter(({ kind }) => kind !== 'quiet').map(({ kind }) => (keys[name][kind].frozen ? KEY_TIMEOUT_MS : Math.max(0, ...keys[name][kind].ms))));
if (against) console.log(`against build: slowest echo during the hostile outputs / median beside the sleeping pane: ${(slowest('against') / median(keys.against.quiet.ms)).toFixed(1)}`);
console.log(`hostile-echo ratio: ${(slowest('this') / median(keys.this.quiet.ms)).toFixed(1)}`);
