// The active tab's pane tree as nested flex boxes, with a draggable and keyboard-operable splitter
// between the two children of every split. Each pane's chrome is kept per pane id across
// rebuilds, so the terminal mounted in it is never recreated by a redraw.
import { el, retranslate } from '../el';
import { baseName } from '../helpers';
import { translate, type MessageKey } from '../i18n';
import { icons, svgIcon, type IconName } from '../icons';
import { Disposables, type Undo } from '../lifecycle';
import type { LayoutNode, SplitDirection, Tab } from '../model/config';
import { clampRatio, isSplit, type LayoutPath } from '../model/layout';
import type { PaneRuntime } from '../store';
import { iconButton, setText } from './common';

/** Sent on the window for each pane whose size a splitter changed; `detail` is `{ id }`. */
export const PANE_RESIZE_EVENT = 'tarnwick:paneresize';

const KEY_STEP = 0.02;
const KEY_STEP_LARGE = 0.08;

/** What a render draws: the active tab and the state its panes show. */
export interface PaneRenderContext {
  focusedPaneId: string | null;
  runtime: ReadonlyMap<string, PaneRuntime>;
  tab: Tab;
  /** The active workspace's root, or empty. */
  workspaceRoot: string;
}

/** What the pane view reports; a split path leads from the tab's layout root to the split. */
export interface PaneViewCallbacks {
  onFocus(paneId: string): void;
  /** The pane has been focused first; x and y are viewport pixels. */
  onContextMenu(paneId: string, x: number, y: number): void;
  onRestart(paneId: string): void;
  onClosePane(paneId: string): void;
  /** Acts on the focused pane, which need not be the one whose header was used. */
  onSplit(direction: SplitDirection): void;
  onCopy(): void;
  onPaste(): void;
  /** Once per splitter drag (on release) and once per splitter key; the ratio is clamped. */
  onRatio(path: LayoutPath, ratio: number): void;
}

/** One pane's elements, built once per pane id. */
export interface PaneChrome {
  root: HTMLDivElement;
  header: HTMLDivElement;
  titleEl: HTMLSpanElement;
  /** Where the terminal component lives; `mountFor` hands it over while the pane is drawn. */
  mount: HTMLDivElement;
  overlay: HTMLDivElement;
  overlayText: HTMLSpanElement;
}

/** Tells the window that every pane inside `container` may have changed size. */
export function notifyPaneResize(container: Element): void {
  for (const pane of container.querySelectorAll('[data-pane-id]')) {
    const id = pane.getAttribute('data-pane-id') ?? '';
    window.dispatchEvent(new CustomEvent(PANE_RESIZE_EVENT, { detail: { id } }));
  }
}

function paneTitle(paneId: string, ctx: PaneRenderContext): string {
  const runtime = ctx.runtime.get(paneId);
  const candidates = [runtime?.title, runtime?.cwd, ctx.tab.cwd, ctx.workspaceRoot];
  for (const [index, candidate] of candidates.entries()) {
    const text = index === 0 ? (candidate ?? '') : baseName(candidate ?? '');
    if (text !== '') return text;
  }
  return 'shell';
}

function setGrow(first: HTMLElement, second: HTMLElement, ratio: number): void {
  first.style.flexGrow = String(ratio);
  second.style.flexGrow = String(1 - ratio);
}

function growOf(child: HTMLElement): number {
  const text = child.style.flexGrow;
  return text === '' ? 0.5 : Number(text);
}

export class PaneView {
  /** Pane chrome by pane id, kept until `prune` finds the pane gone from every workspace. */
  readonly pool = new Map<string, PaneChrome>();
  /** The frames that tell of a splitter drag's new sizes. */
  private readonly owned = new Disposables();

  /** Builds nothing yet: pane chrome is made the first time a pane is rendered. */
  constructor(private readonly callbacks: PaneViewCallbacks) {}

  /** A new `stage-inner` holding the tab's tree; pane elements are reused from the pool. */
  render(ctx: PaneRenderContext): HTMLDivElement {
    return el('div', { class: 'stage-inner' }, [this.renderNode(ctx.tab.layout, [], ctx)]);
  }

  /** Applies the focus, exited state and titles to every pane in the pool; the tree stays. */
  updateState(ctx: PaneRenderContext): void {
    for (const [id, chrome] of this.pool) this.applyPaneState(id, chrome, ctx);
  }

  /** The element the pane's terminal lives in, while the pane is drawn in the page; else null. */
  mountFor(paneId: string): HTMLElement | null {
    const mount = this.pool.get(paneId)?.mount;
    return mount?.isConnected ? mount : null;
  }

  /** Ends the frames a splitter drag queued. */
  dispose(): void {
    this.owned.dispose();
  }

  /** Forgets the chrome of every pane not in `paneIds`; the elements themselves are left alone. */
  prune(paneIds: readonly string[]): void {
    const keep = new Set(paneIds);
    for (const id of [...this.pool.keys()]) if (!keep.has(id)) this.pool.delete(id);
  }

  private renderNode(node: LayoutNode, path: LayoutPath, ctx: PaneRenderContext): HTMLElement {
    if (!isSplit(node)) {
      const chrome = this.chromeFor(node.id);
      this.applyPaneState(node.id, chrome, ctx);
      return chrome.root;
    }
    const horizontal = node.direction === 'horizontal';
    const first = el('div', { class: 'split-child' }, [this.renderNode(node.children[0], [...path, 0], ctx)]);
    const second = el('div', { class: 'split-child' }, [this.renderNode(node.children[1], [...path, 1], ctx)]);
    setGrow(first, second, node.ratio);
    const container = el('div', { class: horizontal ? 'split split-h' : 'split split-v' });
    container.append(first, this.splitter(node.direction, path, container, first, second), second);
    return container;
  }

  private chromeFor(paneId: string): PaneChrome {
    const existing = this.pool.get(paneId);
    if (existing) return existing;

    const cb = this.callbacks;
    const headerButton = (icon: IconName, key: MessageKey, action: () => void) => {
      const button = iconButton(icon, key, 13);
      // Pressing a header button never moves the focus to this pane.
      button.addEventListener('mousedown', (e) => e.stopPropagation());
      button.addEventListener('click', (e) => {
        e.stopPropagation();
        action();
      });
      return button;
    };
    // A shell's title reads in its own direction whatever the interface language.
    const titleEl = el('span', { class: 'pane-title', dir: 'auto' }, ['shell']);
    const header = el('div', { class: 'pane-header' }, [
      el('span', { class: 'pane-dot', 'aria-hidden': 'true' }),
      titleEl,
      el('span', { class: 'pane-actions' }, [
        headerButton('splitVertical', 'pane.splitRight', () => cb.onSplit('horizontal')),
        headerButton('splitHorizontal', 'pane.splitDown', () => cb.onSplit('vertical')),
        headerButton('copy', 'pane.copy', () => cb.onCopy()),
        headerButton('paste', 'pane.paste', () => cb.onPaste()),
        headerButton('close', 'pane.close', () => cb.onClosePane(paneId)),
      ]),
    ]);
    const mount = el('div', { class: 'term-mount', 'data-term-mount': paneId });
    const restart = el(
      'button',
      {
        class: 'btn btn-primary btn-sm',
        type: 'button',
        'aria-label': translate('pane.restartAria'),
        'data-i18n-aria': 'pane.restartAria',
      },
      [svgIcon(icons.restart, 13), el('span', { 'data-i18n-text': 'pane.restart' }, [translate('pane.restart')])],
    );
    restart.addEventListener('click', (e) => {
      e.stopPropagation();
      cb.onRestart(paneId);
    });
    const overlayText = el('span', { class: 'pane-overlay-text' }, ['']);
    const overlay = el('div', { class: 'pane-overlay', 'aria-hidden': 'true', style: 'display: none' }, [overlayText, restart]);
    const root = el('div', { class: 'pane', 'data-pane-id': paneId }, [
      header,
      el('div', { class: 'pane-body' }, [mount]),
      overlay,
    ]);

    root.addEventListener('mousedown', (e) => {
      if (e.target instanceof Element && e.target.closest('button')) return;
      cb.onFocus(paneId);
    });
    root.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      cb.onFocus(paneId);
      cb.onContextMenu(paneId, e.clientX, e.clientY);
    });

    const chrome: PaneChrome = { root, header, titleEl, mount, overlay, overlayText };
    this.pool.set(paneId, chrome);
    return chrome;
  }

  private applyPaneState(paneId: string, chrome: PaneChrome, ctx: PaneRenderContext): void {
    const exited = ctx.runtime.get(paneId)?.exited === true;
    chrome.root.classList.toggle('is-focused', paneId === ctx.focusedPaneId);
    chrome.root.classList.toggle('is-exited', exited);

    setText(chrome.titleEl, paneTitle(paneId, ctx));
    setText(chrome.overlayText, translate('pane.exited'));
    chrome.overlay.setAttribute('aria-hidden', exited ? 'false' : 'true');
    chrome.overlay.style.display = exited ? '' : 'none';

    retranslate(chrome.root);
  }

  private splitter(
    direction: SplitDirection,
    path: LayoutPath,
    container: HTMLElement,
    first: HTMLElement,
    second: HTMLElement,
  ): HTMLDivElement {
    const horizontal = direction === 'horizontal';
    const splitter = el('div', {
      class: horizontal ? 'splitter splitter-v' : 'splitter splitter-h',
      role: 'separator',
      'aria-orientation': horizontal ? 'vertical' : 'horizontal',
      tabindex: '0',
    });
    const bodyClass = horizontal ? 'dragging-col' : 'dragging-row';
    const apply = (ratio: number): number => {
      const clamped = clampRatio(ratio);
      setGrow(first, second, clamped);
      return clamped;
    };
    // Side by side under a right-to-left language the first child is on the right, so its share
    // is measured from the right edge and the arrow keys swap roles.
    const mirrored = () => horizontal && getComputedStyle(container).direction === 'rtl';
    const ratioAt = (e: PointerEvent): number => {
      if (!splitter.parentElement) return 0.5;
      const box = container.getBoundingClientRect();
      if (!horizontal) return box.height > 0 ? (e.clientY - box.top) / box.height : 0.5;
      if (box.width <= 0) return 0.5;
      return mirrored() ? (box.right - e.clientX) / box.width : (e.clientX - box.left) / box.width;
    };
    const commit = (ratio: number) => {
      this.callbacks.onRatio(path, ratio);
      notifyPaneResize(container);
    };

    // A drag owns its pointer capture, its listeners and its queued frame until it ends.
    let dragging = false;
    let frame: Undo | null = null;
    const onMove = (e: PointerEvent) => {
      if (!dragging) return;
      apply(ratioAt(e));
      if (frame === null) {
        frame = this.owned.frame(() => {
          frame = null;
          notifyPaneResize(container);
        });
      }
    };
    const stop = () => {
      dragging = false;
      splitter.removeEventListener('pointermove', onMove);
      splitter.removeEventListener('pointerup', onRelease);
      splitter.removeEventListener('pointercancel', onRelease);
      splitter.removeEventListener('lostpointercapture', onLost);
      frame?.();
      frame = null;
      document.body.classList.remove('dragging-col', 'dragging-row');
    };
    const onRelease = (e: PointerEvent) => {
      if (!dragging) return;
      stop();
      try {
        splitter.releasePointerCapture(e.pointerId);
      } catch {
        // The capture may already be gone; the drag has ended either way.
      }
      commit(apply(ratioAt(e)));
    };
    // The capture is lost without a release when the splitter leaves the page mid-drag (the tree
    // was rebuilt): end the drag so the body does not keep its resize cursor.
    const onLost = () => {
      if (dragging) stop();
    };
    splitter.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (dragging) return;
      dragging = true;
      try {
        splitter.setPointerCapture(e.pointerId);
      } catch {
        // Without a capture the drag still follows the pointer while it is over the splitter.
      }
      document.body.classList.add(bodyClass);
      splitter.addEventListener('pointermove', onMove);
      splitter.addEventListener('pointerup', onRelease);
      splitter.addEventListener('pointercancel', onRelease);
      splitter.addEventListener('lostpointercapture', onLost);
    });

    splitter.addEventListener('keydown', (e) => {
      const step = e.shiftKey ? KEY_STEP_LARGE : KEY_STEP;
      const [less, more] = !horizontal
        ? ['ArrowUp', 'ArrowDown']
        : mirrored()
          ? ['ArrowRight', 'ArrowLeft']
          : ['ArrowLeft', 'ArrowRight'];
      const delta = e.key === less ? -step : e.key === more ? step : 0;
      if (delta === 0) return;
      e.preventDefault();
      const g1 = growOf(first);
      const sum = g1 + growOf(second);
      commit(apply(g1 / (sum === 0 ? 1 : sum) + delta));
    });
    return splitter;
  }
}
