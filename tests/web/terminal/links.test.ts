// @vitest-environment happy-dom
// Links whose host is international, found in a real terminal's buffer: where each is drawn when
// wide characters, wrapped rows and a row that a wide character did not fit in are involved.
import { Terminal, type ILink } from '@xterm/xterm';
import { describe, expect, it } from 'vitest';

import { internationalLinks, LINK_PATTERN } from '../../../web/src/terminal/links';

/** The links the provider gives for one-based buffer row `row` after `text` is printed in a terminal `cols` wide. */
async function linksOn(text: string, cols: number, row: number): Promise<Pick<ILink, 'text' | 'range'>[]> {
  const term = new Terminal({ cols, rows: 6, allowProposedApi: true });
  await new Promise<void>((resolve) => term.write(text, resolve));
  const links = await new Promise<ILink[] | undefined>((resolve) =>
    internationalLinks(term, () => {}).provideLinks(row, resolve),
  );
  term.dispose();
  return (links ?? []).map(({ text: linkText, range }) => ({ text: linkText, range }));
}

describe('links with an international host', () => {
  it('covers the cells of wide characters, after text, and leaves other links to the add-on', async () => {
    expect(await linksOn('见 https://例子.测试/a，然后 https://example.com/', 60, 1)).toEqual([
      { text: 'https://例子.测试/a', range: { start: { x: 4, y: 1 }, end: { x: 22, y: 1 } } },
    ]);
  });

  it('follows a link over wrapped rows, the cell a wide character did not fit in left out', async () => {
    // 12 columns: "https://例子" fills the first row, ".测试/路径" takes 10 cells of the next.
    const wrapped = await linksOn('https://例子.测试/路径 x', 12, 2);
    expect(wrapped).toEqual([
      { text: 'https://例子.测试/路径', range: { start: { x: 1, y: 1 }, end: { x: 10, y: 2 } } },
    ]);
    // 11 columns: "子" does not fit after "https://例", so it opens the next row.
    expect((await linksOn('https://例子.测试 x', 11, 1)).map((l) => l.text)).toEqual(['https://例子.测试']);
  });

  it('finds nothing in a line without one, nor in an address that does not parse', async () => {
    expect(await linksOn('plain https://example.com/路径 text', 60, 1)).toEqual([]);
    expect(await linksOn('https://例子..测试:x/', 60, 1)).toEqual([]);
  });
});

describe('the link pattern', () => {
  it.each([
    ['https://en.wikipedia.org/wiki/Bracket_(disambiguation)', 'https://en.wikipedia.org/wiki/Bracket_(disambiguation)'],
    ['(see https://example.com/path).', 'https://example.com/path'],
    ['https://example.com/f(a(b)c)d.', 'https://example.com/f(a(b)c)d'],
    ['[https://example.com/x]', 'https://example.com/x'],
    ['http://[::1]:8080/a?b=c#d!', 'http://[::1]:8080/a?b=c#d'],
    ['“https://例子.测试/路径”', 'https://例子.测试/路径'],
    ['https://example.com/😀!', 'https://example.com/😀'],
  ])('finds %s as %s', (line, link) => {
    expect(LINK_PATTERN.exec(line)?.[0]).toBe(link);
  });
});
