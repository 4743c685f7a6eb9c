// Escape-sequence stall fuzzer: writes random pieces of output of up to 64 bytes
// (sequence-generator.mjs) one at a time into a real xterm.js in headless Chromium, with the
// page's output guards in place (or, with --unguarded, without them), and reports how many were
// tried, the longest single write, the slowest pieces (each written again to tell a real cost
// from a collection or a busy machine), what the terminal threw and the longest task of the page,
// drawing included. Every 256 pieces (an epoch, with a seed of its own drawn from the run's) the
// terminal is reset to one of a few sizes (or the one --size gives) and filled with text; after
// every 64 such epochs comes one of 16384 pieces that builds up state (a run of marks, links,
// screen switches, scroll-region edits or malformed UTF-8, in turn) for three quarters of its
// pieces and acts on it with the other kinds and random sequences for the rest, so that a write
// whose cost grows with what the terminal holds is found too. A piece still busy after the watchdog is a
// hang: the browser is replaced, the terminal brought back to the state it had, and the fuzzing
// goes on after that piece.
// Not part of CI; run by scripts/fuzz-sequences.
//   node tests/fuzz/sequences.mjs [seconds=60] [seed=1] [--size=COLSxROWS] [--unguarded]
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { serveBundle } from '../e2e/lib/bundle.mjs';
import { epochOf } from './sequence-generator.mjs';

const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const seconds = Number(args[0] ?? 60);
const seed = Number(args[1] ?? 1);
const guarded = !process.argv.includes('--unguarded');
const sizeOption = process.argv.find((a) => a.startsWith('--size='));
const fixedSize = sizeOption ? sizeOption.slice('--size='.length).split('x').map(Number) : null;
if (fixedSize && !(fixedSize.length === 2 && fixedSize.every((n) => Number.isInteger(n) && n >= 2))) {
  throw new Error(`--size wants COLSxROWS, such as --size=80x24, not ${sizeOption}`);
}
const HANG_MS = 5000;
const GOAL_MS = 100;
const RUN_MS = 20; // under the 50 ms of a long task, so that only a slow piece or drawing makes one

const entry = `
import { Terminal } from '@xterm/xterm';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { guardOutput } from './src/terminal/output-guards';
import { defaultSettings } from './src/model/config';
import { createBuildUpGenerator, createSequenceGenerator, EPOCH, epochOf } from '../tests/fuzz/sequence-generator.mjs';

const SIZES = ${JSON.stringify(fixedSize ? [fixedSize] : [[80, 24], [132, 50], [300, 100], [21, 5], [2, 1]])};
const SLOW_MS = 5;
const settings = defaultSettings();
let term;
let seed;
let generator;
let index = 0;
let pending = null;
// Long tasks before this moment belong to setting the terminal up, not to a piece.
let readyAt = Infinity;
let settling = false;
const longTasks = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longTasks.push({ ms: entry.duration, at: entry.startTime });
}).observe({ type: 'longtask' });

const size = () => term.cols + 'x' + term.rows;
const kindOf = (at) => epochOf(at).buildUp ?? 'random';
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// Parsed at once, so that the time measured is the parse of this piece alone (write() would
// queue it behind a timer and parse it in a batch with others).
const writeNow = (data) => term._core.writeSync(data);

const show = (bytes) =>
  JSON.stringify(new TextDecoder().decode(bytes))
    .slice(1, -1)
    .replace(/\\\\u001b/g, '\\\\e')
    .replace(/[\\u0080-\\u009f]/g, (c) => '\\\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));

function startEpoch() {
  const { start, buildUp } = epochOf(index);
  const epochSeed = (Math.imul(seed, 0x9e3779b1) ^ Math.imul(start / EPOCH + 1, 0x85ebca6b)) >>> 0;
  generator = buildUp ? createBuildUpGenerator(epochSeed, buildUp) : createSequenceGenerator(epochSeed);
  const [cols, rows] = SIZES[generator.below(SIZES.length)];
  const words = ['lorem', '中文', 'ipsum', '😀', 'dolor', 'e\\u0301', '\\x1b[1;32mgreen\\x1b[0m'];
  let fill = '';
  for (let y = 0; y < rows + 3; y++) {
    for (let n = 1 + generator.below(12); n > 0; n--) fill += words[generator.below(words.length)] + ' ';
    fill += '\\r\\n';
  }
  term.reset();
  term.resize(cols, rows);
  writeNow(fill);
  settling = true;
}

const epochStarts = () => epochOf(index).start === index;
const draw = () => {
  if (epochStarts()) startEpoch();
  return generator.next();
};

/**
 * A new terminal in the state it had before piece \`start\`: its epoch begun again, then the
 * epoch's pieces up to \`start\` but those in \`skip\` (which hung).
 */
window.fuzzInit = (runSeed, guarded, start, skip) => {
  term?.dispose();
  const mount = document.createElement('div');
  mount.style.cssText = 'width:1200px;height:800px';
  document.body.replaceChildren(mount);
  term = new Terminal({
    fontFamily: settings.fontFamily,
    fontSize: settings.fontSize,
    scrollback: settings.scrollback,
    allowProposedApi: true,
  });
  if (guarded) guardOutput(term);
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = '11';
  term.open(mount);
  seed = runSeed;
  pending = null;
  for (index = epochOf(start).start; index < start; index++) {
    const piece = draw();
    if (!skip.includes(index)) writeNow(piece);
  }
  settling = true;
};

/** The next piece, drawn now and written by the next run. */
window.fuzzPeek = () => {
  pending ??= draw();
  return { index, text: show(pending), size: size(), kind: kindOf(index) };
};

/**
 * Writes pieces for about budgetMs (at most maxCount, and not past the end of the epoch), then
 * lets the terminal draw a frame.
 */
window.fuzzRun = async (budgetMs, maxCount) => {
  if (pending === null && epochStarts()) pending = draw();
  if (settling) {
    await frame();
    readyAt = performance.now();
    settling = false;
  }
  const started = performance.now();
  const slow = [];
  const errors = [];
  const first = index;
  let longest = 0;
  let tried = 0;
  while (tried < maxCount && performance.now() - started < budgetMs) {
    if (pending === null && epochStarts()) break;
    const piece = pending ?? draw();
    pending = null;
    const t0 = performance.now();
    try {
      writeNow(piece);
    } catch (error) {
      errors.push({ index, text: show(piece), size: size(), kind: kindOf(index), error: String(error) });
    }
    const ms = performance.now() - t0;
    longest = Math.max(longest, ms);
    if (ms >= SLOW_MS) slow.push({ ms, index, text: show(piece), size: size(), kind: kindOf(index) });
    index++;
    tried++;
  }
  await frame();
  const tasks = longTasks.splice(0).filter((task) => task.at >= readyAt);
  return { first, tried, next: index, longest, slow, errors, longTasks: tasks, size: size(), kind: kindOf(first) };
};
`;

/** The page's answer, or null once the watchdog has run out (or the page has crashed). */
async function within(ms, work) {
  let timer;
  const watchdog = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  try {
    return await Promise.race([work, watchdog]);
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

// Playwright closes its browsers on SIGTERM but leaves the process running, and the watchdog would
// take that for a hang and start another: end the run as Ctrl+C does.
process.on('SIGTERM', () => process.exit(143));

const server = await serveBundle(entry);
let browser = null;
let page = null;
const stats = { tried: 0, overGoal: 0, slow: [], hangs: [], errors: [], longestTask: null };

/** Brings the page's terminal to the state it had before piece `index`; false when it cannot. */
async function restoreAt(index) {
  const skip = stats.hangs.map((hang) => hang.index);
  const done = page.evaluate(([s, g, i, k]) => window.fuzzInit(s, g, i, k), [seed, guarded, index, skip]);
  return (await within(60000, done.then(() => true))) === true;
}

/** A fresh browser whose terminal is in the state it had before piece `index`. */
async function startAt(index) {
  await browser?.close().catch(() => {});
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.fuzzInit === 'function');
  if (!(await restoreAt(index))) throw new Error(`the terminal's state before piece #${index} could not be rebuilt`);
}

const record = (run) => {
  stats.tried += run.tried;
  stats.overGoal += run.slow.filter((s) => s.ms > GOAL_MS).length;
  stats.slow.push(...run.slow);
  stats.errors.push(...run.errors);
  for (const task of run.longTasks) {
    if (!stats.longestTask || task.ms > stats.longestTask.ms) {
      stats.longestTask = { ms: task.ms, from: run.first, size: run.size, kind: run.kind };
    }
  }
  stats.slow.sort((a, b) => b.ms - a.ms);
  stats.slow.length = Math.min(stats.slow.length, 200);
};

/** After a run that hung, its pieces one at a time to find the one; resolves to where to go on. */
async function findHang(from) {
  console.error(`  a run from #${from} was still busy after ${HANG_MS} ms: writing its pieces one at a time`);
  await startAt(from);
  const epoch = epochOf(from);
  for (let tries = 0; tries < epoch.end - from; tries++) {
    const peek = await within(HANG_MS, page.evaluate(() => window.fuzzPeek()));
    if (!peek) break;
    const run = await within(HANG_MS, page.evaluate((ms) => window.fuzzRun(ms, 1), HANG_MS));
    if (!run) {
      stats.hangs.push(peek);
      stats.tried++;
      stats.overGoal++;
      await startAt(peek.index + 1);
      return peek.index + 1;
    }
    record(run);
  }
  // Not busy again on its own: go on from the next epoch.
  await startAt(epoch.end);
  return epoch.end;
}

const started = Date.now();
console.log(
  `sequence stall fuzzer: seed ${seed}, ${seconds} s, ${fixedSize ? `at ${fixedSize.join('x')}` : 'at several sizes'}, ${guarded ? 'with' : 'WITHOUT'} the output guards`,
);
try {
  await startAt(0);
  let next = 0;
  let reported = started;
  while (Date.now() - started < seconds * 1000) {
    if (Date.now() - reported >= 30000) {
      reported = Date.now();
      const slowest = stats.slow[0]?.ms ?? 0;
      console.error(
        `  ${((reported - started) / 1000).toFixed(0)} s: ${stats.tried} tried, slowest ${slowest.toFixed(1)} ms, ${stats.hangs.length} hangs`,
      );
    }
    const run = await within(HANG_MS, page.evaluate((ms) => window.fuzzRun(ms, 1e9), RUN_MS));
    if (run) {
      record(run);
      next = run.next;
    } else {
      next = await findHang(next);
    }
  }
  const elapsed = (Date.now() - started) / 1000;

  // A single time is noisy on a shared machine (a collection, another process): each of the
  // slowest pieces is written again three times in the state the terminal had, and keeps the
  // median.
  const confirmed = [];
  for (const slow of stats.slow.slice(0, 15)) {
    const times = [];
    for (let round = 0; round < 3; round++) {
      if (!(await restoreAt(slow.index))) await startAt(slow.index);
      const run = await within(HANG_MS, page.evaluate((ms) => window.fuzzRun(ms, 1), HANG_MS));
      times.push(run ? run.longest : HANG_MS);
    }
    times.sort((a, b) => a - b);
    confirmed.push({ ...slow, again: times[1] });
  }

  const worst = confirmed.reduce((most, s) => Math.max(most, s.again), 0);
  console.log(`tried ${stats.tried} pieces of output (up to 64 bytes each) in ${elapsed.toFixed(0)} s`);
  console.log(`hangs (busy over ${HANG_MS} ms): ${stats.hangs.length}`);
  for (const hang of stats.hangs.slice(0, 20)) console.log(`  ${hang.size.padStart(7)}  ${hang.kind.padEnd(9)}  #${hang.index}  "${hang.text}"`);
  console.log(`errors thrown by the terminal: ${stats.errors.length}`);
  for (const error of stats.errors.slice(0, 10)) {
    console.log(`  ${error.size.padStart(7)}  ${error.kind.padEnd(9)}  #${error.index}  "${error.text}"  ${error.error}`);
  }
  console.log(`writes over ${GOAL_MS} ms: ${stats.overGoal} (measured once)`);
  console.log('slowest writes: first time, median of three more in the same state');
  for (const s of confirmed) {
    console.log(`  ${s.ms.toFixed(1).padStart(8)} ms ${s.again.toFixed(1).padStart(8)} ms  ${s.size.padStart(7)}  ${s.kind.padEnd(9)}  #${s.index}  "${s.text}"`);
  }
  const task = stats.longestTask;
  console.log(
    task
      ? `longest task of the page (parsing and drawing): ${task.ms.toFixed(0)} ms, in the run from #${task.from} (${task.size}, ${task.kind})`
      : 'longest task of the page (parsing and drawing): none over 50 ms',
  );
  console.log(`longest single write, measured again: ${stats.hangs.length ? `over ${HANG_MS}` : worst.toFixed(1)} ms`);
} finally {
  await browser?.close().catch(() => {});
  await server.close();
}
