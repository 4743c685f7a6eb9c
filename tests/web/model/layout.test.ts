import { describe, expect, it } from 'vitest';

import type { LayoutNode, PaneNode, SplitDirection } from '../../../web/src/model/config';
import {
  allPaneIds,
  firstPaneId,
  layoutSignature,
  neighbour,
  nodeAt,
  paneIds,
  paneRects,
  pathTo,
  pickSuccessor,
  removePane,
  replaceAt,
  setRatioAt,
  splitPane,
} from '../../../web/src/model/layout';

const p = (id: string, cwd: string | null = null): PaneNode => ({ type: 'pane', id, cwd });
const s = (direction: SplitDirection, first: LayoutNode, second: LayoutNode, ratio = 0.5): LayoutNode => ({
  type: 'split',
  direction,
  ratio,
  children: [first, second],
});

// A | (B1 over B2), every ratio 0.5.
const abTree = s('horizontal', p('A'), s('vertical', p('B1'), p('B2')));

describe('queries', () => {
  it('list, find and address panes depth first', () => {
    expect(paneIds(abTree)).toEqual(['A', 'B1', 'B2']);
    expect(firstPaneId(s('vertical', abTree, p('C')))).toBe('A');
    expect(pathTo(abTree, 'B2')).toEqual([1, 1]);
    expect(pathTo(abTree, 'A')).toEqual([0]);
    expect(pathTo(p('X'), 'X')).toEqual([]);
    expect(pathTo(abTree, 'nope')).toBeNull();
    expect(nodeAt(abTree, [1, 0])).toEqual(p('B1'));
    expect(nodeAt(abTree, [0, 0])).toBeNull();
    expect(nodeAt(abTree, [])).toBe(abTree);
  });

  it('allPaneIds walks every tab of every workspace in order', () => {
    const tab = (id: string, layout: LayoutNode) => ({ id, title: null, cwd: null, layout, activePaneId: null });
    const ws = (id: string, layouts: LayoutNode[]) => ({
      id,
      name: id,
      root: '',
      tabs: layouts.map((l, i) => tab(`${id}${i}`, l)),
      activeTabId: null,
    });
    expect(allPaneIds([ws('a', [abTree, p('C')]), ws('b', [p('D')])])).toEqual(['A', 'B1', 'B2', 'C', 'D']);
  });
});

describe('changes', () => {
  it('splitting the only pane gives a copy of it and the new pane; removing the new one gives it back', () => {
    const only = p('P', '/srv');
    const split = splitPane(only, 'P', 'horizontal', 'N');
    expect(split).toEqual(s('horizontal', p('P', '/srv'), p('N', '/srv')));
    if (split.type !== 'split') throw new Error('expected a split');
    expect(split.children[0]).not.toBe(only);
    expect(removePane(split, 'N')).toEqual(only);
  });

  it('a split pane takes the given directory, else the old pane one, else none', () => {
    expect(splitPane(p('P', '/a'), 'P', 'vertical', 'N', '/b')).toEqual(s('vertical', p('P', '/a'), p('N', '/b')));
    expect(splitPane(p('P'), 'P', 'vertical', 'N')).toEqual(s('vertical', p('P'), p('N')));
  });

  it('shares untouched subtrees and returns the very input when nothing applies', () => {
    const split = splitPane(abTree, 'B2', 'horizontal', 'N');
    if (split.type !== 'split' || abTree.type !== 'split') throw new Error('expected splits');
    expect(split.children[0]).toBe(abTree.children[0]);
    expect(splitPane(abTree, 'nope', 'horizontal', 'N')).toBe(abTree);
    expect(removePane(abTree, 'nope')).toBe(abTree);
    expect(setRatioAt(abTree, [0], 0.3)).toBe(abTree);
    expect(setRatioAt(abTree, [], Number.NaN)).toBe(abTree);
    expect(replaceAt(p('X'), [0], p('Y'))).toEqual(p('X'));
  });

  it('removing the only pane leaves an empty tree', () => {
    expect(removePane(p('P'), 'P')).toBeNull();
  });

  it('removing a first child lifts its sibling split whole, ratio and all', () => {
    const inner = s('vertical', p('B1'), p('B2'), 0.3);
    const tree = s('horizontal', p('A'), inner, 0.7);
    expect(removePane(tree, 'A')).toBe(inner);
    expect(removePane(tree, 'B2')).toEqual(s('horizontal', p('A'), p('B1'), 0.7));
  });

  it.each([
    [0.05, 0.12],
    [0.95, 0.88],
    [0.3, 0.3],
    [-Infinity, 0.12],
  ])('setRatioAt %d stores %d', (ratio, stored) => {
    const out = setRatioAt(abTree, [1], ratio);
    expect((nodeAt(out, [1]) as { ratio: number }).ratio).toBe(stored);
    expect((out as { ratio: number }).ratio).toBe(0.5);
  });
});

describe('geometry', () => {
  it('lays panes out in a 100 by 100 square by their ratios', () => {
    const tree = s('horizontal', p('A'), s('vertical', p('B1'), p('B2'), 0.25), 0.4);
    expect(paneRects(tree)).toEqual([
      { id: 'A', left: 0, top: 0, width: 40, height: 100, path: [0] },
      { id: 'B1', left: 40, top: 0, width: 60, height: 25, path: [1, 0] },
      { id: 'B2', left: 40, top: 25, width: 60, height: 75, path: [1, 1] },
    ]);
  });

  it.each([
    ['A', 'right', 'B1'], // B1 and B2 tie at 50 + 1.8 × 25; the first in layout order wins
    ['B1', 'left', 'A'],
    ['B2', 'left', 'A'],
    ['B1', 'down', 'B2'],
    ['B2', 'up', 'B1'],
    ['A', 'left', null],
    ['nope', 'right', null],
  ] as const)('neighbour of %s to the %s is %s', (from, direction, expected) => {
    expect(neighbour(abTree, from, direction)).toBe(expected);
  });

  it('weighs sideways offset so the pane straight ahead wins over one as far off diagonally', () => {
    // A on top of a row (B | C | D) laid out under it; from D the pane "left" is C, not B.
    const row = s('horizontal', p('B'), s('horizontal', p('C'), p('D')), 1 / 3);
    const tree = s('vertical', p('A'), row);
    expect(neighbour(tree, 'D', 'left')).toBe('C');
    expect(neighbour(tree, 'D', 'up')).toBe('A');
  });

  it('picks the successor right, down, left, up, then the sibling subtree', () => {
    const ab = s('horizontal', p('A'), p('B'));
    expect(pickSuccessor(ab, 'A', [0])).toBe('B');
    expect(pickSuccessor(ab, 'B', [1])).toBe('A');
    expect(pickSuccessor(abTree, 'B1', [1, 0])).toBe('B2');
    expect(pickSuccessor(p('P'), 'P', [])).toBeNull();
    expect(pickSuccessor(p('P'), 'P', null)).toBeNull();
  });

  it('signature follows shape, directions and ids but not ratios or directories', () => {
    expect(layoutSignature(p('p1'))).toBe('p(p1)');
    expect(layoutSignature(s('horizontal', p('p1'), p('p2')))).toBe('s(horizontal:p(p1),p(p2))');
    const dragged = setRatioAt(abTree, [1], 0.8);
    expect(layoutSignature(dragged)).toBe(layoutSignature(abTree));
    expect(layoutSignature(s('horizontal', p('A', '/x'), s('vertical', p('B1'), p('B2'))))).toBe(
      layoutSignature(abTree),
    );
    expect(layoutSignature(s('vertical', p('A'), s('vertical', p('B1'), p('B2'))))).not.toBe(layoutSignature(abTree));
    expect(layoutSignature({ type: 'pane' } as unknown as LayoutNode)).toBe('p(?)');
  });
});
