// Hostile counts through the real xterm.js parser: a terminal with the clamp must end with the same
// screen and cursor as one given the count that just fills the screen, however the bytes are
// split and after the grid changed size; ordinary output must come out exactly as without it.
import { describe, expect, it } from 'vitest';
import { Terminal } from '@xterm/xterm';

import { clampSequences } from '../../../web/src/terminal/sequence-clamp';
import {
  CLAMPED_FINALS,
  COLS,
  fixture,
  HOSTILE_CASES,
  printEquivalent,
  ROWS,
  snapshot,
} from '../support/hostile-output';

/**
 * A terminal, clamped or not. Beneath the clamp sits a tripwire: a count still above any screen
 * when it reaches xterm.js's own handler is recorded and dropped, so that a clamp that fails
 * shows as a failed test instead of a parser busy for minutes.
 */
function terminal(clamped: boolean, cols = COLS, rows = ROWS) {
  const term = new Terminal({ cols, rows, scrollback: 1000, allowProposedApi: true });
  const tripped: string[] = [];
  for (const final of CLAMPED_FINALS) {
    term.parser.registerCsiHandler({ final }, (params) => {
      const count = params[0];
      if (typeof count === 'number' && count > 100000) {
        tripped.push(`${final} ${count}`);
        return true;
      }
      return false;
    });
  }
  if (clamped) clampSequences(term);
  return { term, tripped };
}

const bytes = (text: string) => new TextEncoder().encode(text);

function write(term: Terminal, data: Uint8Array): Promise<void> {
  return new Promise((resolve) => term.write(data, resolve));
}

async function render(clamped: boolean, output: string, split = false) {
  const made = terminal(clamped);
  await write(made.term, bytes(fixture()));
  const all = bytes(output);
  if (!split) await write(made.term, all);
  else for (let at = 0; at < all.length; at++) await write(made.term, all.subarray(at, at + 1));
  return made;
}

describe('hostile counts end as the count that fills the screen', () => {
  it.each(HOSTILE_CASES)('$what', async ({ hostile, equivalent }) => {
    const clamped = await render(true, hostile);
    const reference = await render(false, equivalent);
    expect(clamped.tripped).toEqual([]);
    expect(snapshot(clamped.term)).toEqual(snapshot(reference.term));
  });

  it.each(HOSTILE_CASES.filter((c) => c.split))('$what, written one byte at a time', async ({ hostile, equivalent }) => {
    const clamped = await render(true, hostile, true);
    const reference = await render(false, equivalent);
    expect(clamped.tripped).toEqual([]);
    expect(snapshot(clamped.term)).toEqual(snapshot(reference.term));
  });

  it('follows the grid after it changed size', async () => {
    for (const [cols, rows] of [
      [150, 60],
      [20, 6],
    ]) {
      const clamped = terminal(true);
      const reference = terminal(false);
      for (const { term } of [clamped, reference]) {
        await write(term, bytes(fixture()));
        term.resize(cols, rows);
      }
      await write(clamped.term, bytes(`\x1b[2;1H\x1b[99999999L\x1b[${rows};3Hx\x1b[99999999b`));
      await write(reference.term, bytes(`\x1b[2;1H\x1b[${rows}L\x1b[${rows};3H${printEquivalent('x', cols, 99999999, rows)}`));
      expect(clamped.tripped).toEqual([]);
      expect(snapshot(clamped.term)).toEqual(snapshot(reference.term));
    }
  });
});

it('ordinary output comes out exactly as without the clamp, history included', async () => {
  const output =
    fixture() +
    '\x1b[3;1H\x1b[3L\x1b[2M\x1b[5@\x1b[4P\x1b[10X\x1b[2I\x1b[Z\x1b[2S\x1b[T\x1b[24L' +
    `\x1b[20;1Hab\x1b[300b\x1b[${COLS}@中\x1b[7b\r\n`.repeat(3) +
    '\x1b[?1049h\x1b[5;1H\x1b[4Lalternate\x1b[?1049l';
  const clamped = terminal(true);
  const reference = terminal(false);
  await write(clamped.term, bytes(output));
  await write(reference.term, bytes(output));
  expect(snapshot(clamped.term, 0)).toEqual(snapshot(reference.term, 0));
});
