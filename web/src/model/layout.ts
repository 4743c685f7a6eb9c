// A tab's pane tree: pure, copy-on-write functions. A change returns a new tree sharing every
// untouched subtree; a request that does not apply returns the input itself, so callers can see
// that nothing happened by comparing identity.
import type { LayoutNode, PaneNode, SplitDirection, SplitNode, Workspace } from './config';

/** Child indices from the root to a node; the root's path is empty. */
export type LayoutPath = number[];

export type FocusDirection = 'left' | 'right' | 'up' | 'down';

/** A pane's place in a square of 100 by 100 units standing for the tab's pane area. */
export interface PaneRect {
  id: string;
  left: number;
  top: number;
  width: number;
  height: number;
  path: LayoutPath;
}

const MIN_RATIO = 0.12;
const MAX_RATIO = 0.88;
// Offsets this small count as "level with" the pane, so neighbours in one row do not count as above.
const DIRECTION_EPSILON = 0.01;
// Being off to the side costs more than being far away in the asked direction.
const ACROSS_WEIGHT = 1.8;

export function isPane(node: LayoutNode | null | undefined): node is PaneNode {
  return node?.type === 'pane';
}

export function isSplit(node: LayoutNode | null | undefined): node is SplitNode {
  return node?.type === 'split';
}

export function paneIds(tree: LayoutNode | null | undefined): string[] {
  const out: string[] = [];
  const walk = (node: LayoutNode | null | undefined): void => {
    if (isPane(node)) out.push(node.id);
    else if (isSplit(node)) node.children.forEach(walk);
  };
  walk(tree);
  return out;
}

export function firstPaneId(tree: LayoutNode | null | undefined): string | null {
  let node = tree;
  while (isSplit(node)) node = node.children[0];
  return isPane(node) ? node.id : null;
}

export function nodeAt(tree: LayoutNode, path: LayoutPath): LayoutNode | null {
  let node: LayoutNode | undefined = tree;
  for (const index of path) {
    if (!isSplit(node)) return null;
    node = node.children[index];
  }
  return node ?? null;
}

export function pathTo(tree: LayoutNode, paneId: string): LayoutPath | null {
  if (isPane(tree)) return tree.id === paneId ? [] : null;
  if (!isSplit(tree)) return null;
  for (let i = 0; i < tree.children.length; i++) {
    const rest = pathTo(tree.children[i], paneId);
    if (rest) return [i, ...rest];
  }
  return null;
}

export function replaceAt(tree: LayoutNode, path: LayoutPath, node: LayoutNode): LayoutNode {
  if (path.length === 0) return node;
  if (!isSplit(tree)) return tree;
  const [index, ...rest] = path;
  const children: [LayoutNode, LayoutNode] = [tree.children[0], tree.children[1]];
  children[index] = replaceAt(tree.children[index], rest, node);
  return { ...tree, children };
}

/** Splits a pane in two; the new pane is always the second child (right of or below the old one). */
export function splitPane(
  tree: LayoutNode,
  paneId: string,
  direction: SplitDirection,
  newPaneId: string,
  cwd?: string | null,
): LayoutNode {
  const path = pathTo(tree, paneId);
  if (!path) return tree;
  const old = nodeAt(tree, path);
  if (!isPane(old)) return tree;
  const added: PaneNode = { type: 'pane', id: newPaneId, cwd: cwd || old.cwd || null };
  return replaceAt(tree, path, { type: 'split', direction, ratio: 0.5, children: [{ ...old }, added] });
}

/** Removes a pane; its sibling takes the parent's place whole. Null when the pane was the whole tree. */
export function removePane(tree: LayoutNode, paneId: string): LayoutNode | null {
  const path = pathTo(tree, paneId);
  if (!path) return tree;
  if (path.length === 0) return null;
  const parentPath = path.slice(0, -1);
  const parent = nodeAt(tree, parentPath);
  if (!isSplit(parent)) return tree;
  const sibling = parent.children[path[path.length - 1] === 0 ? 1 : 0];
  return replaceAt(tree, parentPath, sibling);
}

/** A split ratio kept inside the range in which neither child becomes too small to use. */
export function clampRatio(ratio: number): number {
  return Math.min(MAX_RATIO, Math.max(MIN_RATIO, ratio));
}

export function setRatioAt(tree: LayoutNode, path: LayoutPath, ratio: number): LayoutNode {
  const node = nodeAt(tree, path);
  // A ratio that is not a number would be written as null and make every later save fail.
  if (!isSplit(node) || Number.isNaN(ratio)) return tree;
  return replaceAt(tree, path, { ...node, ratio: clampRatio(ratio) });
}

export function paneRects(tree: LayoutNode): PaneRect[] {
  const out: PaneRect[] = [];
  const walk = (node: LayoutNode, left: number, top: number, width: number, height: number, path: LayoutPath) => {
    if (isPane(node)) {
      out.push({ id: node.id, left, top, width, height, path });
    } else if (isSplit(node)) {
      const r = node.ratio;
      const [first, second] = node.children;
      if (node.direction === 'horizontal') {
        walk(first, left, top, width * r, height, [...path, 0]);
        walk(second, left + width * r, top, width - width * r, height, [...path, 1]);
      } else {
        walk(first, left, top, width, height * r, [...path, 0]);
        walk(second, left, top + height * r, width, height - height * r, [...path, 1]);
      }
    }
  };
  walk(tree, 0, 0, 100, 100, []);
  return out;
}

/** The nearest pane in a direction, by centre distance with sideways offset weighted up. */
export function neighbour(tree: LayoutNode, paneId: string, direction: FocusDirection): string | null {
  const rects = paneRects(tree);
  const from = rects.find((r) => r.id === paneId);
  if (!from) return null;
  const cx = from.left + from.width / 2;
  const cy = from.top + from.height / 2;
  let best: string | null = null;
  let bestScore = Infinity;
  for (const r of rects) {
    if (r === from) continue;
    const dx = r.left + r.width / 2 - cx;
    const dy = r.top + r.height / 2 - cy;
    let along: number;
    let across: number;
    if (direction === 'left') {
      if (!(dx < -DIRECTION_EPSILON)) continue;
      [along, across] = [-dx, Math.abs(dy)];
    } else if (direction === 'right') {
      if (!(dx > DIRECTION_EPSILON)) continue;
      [along, across] = [dx, Math.abs(dy)];
    } else if (direction === 'up') {
      if (!(dy < -DIRECTION_EPSILON)) continue;
      [along, across] = [-dy, Math.abs(dx)];
    } else {
      if (!(dy > DIRECTION_EPSILON)) continue;
      [along, across] = [dy, Math.abs(dx)];
    }
    const score = along + ACROSS_WEIGHT * across;
    if (score < bestScore) {
      bestScore = score;
      best = r.id;
    }
  }
  return best;
}

const SUCCESSOR_ORDER: FocusDirection[] = ['right', 'down', 'left', 'up'];

/** The pane that takes the focus when a pane closes; called on the tree before the close. */
export function pickSuccessor(tree: LayoutNode, paneId: string, path: LayoutPath | null): string | null {
  for (const direction of SUCCESSOR_ORDER) {
    const found = neighbour(tree, paneId, direction);
    if (found !== null) return found;
  }
  if (!path || path.length === 0) return null;
  const parent = nodeAt(tree, path.slice(0, -1));
  if (!isSplit(parent)) return null;
  return firstPaneId(parent.children[path[path.length - 1] === 0 ? 1 : 0]);
}

/** A text that changes exactly when the tree's shape, directions or pane ids change. */
export function layoutSignature(tree: LayoutNode | null | undefined): string {
  if (isPane(tree)) return `p(${tree.id ?? '?'})`;
  if (isSplit(tree)) return `s(${tree.direction}:${(tree.children ?? []).map(layoutSignature).join(',')})`;
  return '';
}

export function allPaneIds(workspaces: readonly Workspace[]): string[] {
  return workspaces.flatMap((ws) => ws.tabs.flatMap((tab) => paneIds(tab.layout)));
}
