// The terminals' grids in the page (browser preview, headless Chromium): at every window size and
// padding setting the rows and columns a terminal reports fit whole inside its mount's content
// box, and no more than one row is left unused; hiding and showing the sidebar refits them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openApp, waitForShell } from './lib/app-page.mjs';
import { servedBrowser } from './lib/browser.mjs';

const served = servedBrowser();

/**
 * Every pane of the active tab: its grid, where its last row and last column end and where its
 * mount's content box ends (page pixels), and the height of one row.
 */
const measure = (page) =>
  page.evaluate(() => {
    const { ctrl } = window.__tarnwick.app;
    return ctrl.store.paneIdsInActiveTab.map((id) => {
      const mount = document.querySelector(`[data-term-mount="${id}"]`);
      const style = getComputedStyle(mount);
      const box = mount.getBoundingClientRect();
      const rows = mount.querySelector('.xterm-rows').children;
      const last = rows[rows.length - 1].getBoundingClientRect();
      const term = ctrl.pool.get(id);
      return {
        id,
        rows: term.rows,
        drawnRows: rows.length,
        lastRowBottom: last.bottom,
        rowHeight: last.height,
        screenRight: mount.querySelector('.xterm-screen').getBoundingClientRect().right,
        contentTop: box.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop),
        contentBottom: box.bottom - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom),
        contentRight: box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight),
      };
    });
  });

test('every terminal row and column fits whole inside its mount for many window sizes and paddings', async (t) => {
  const { page, errors } = await openApp(served);
  // Without the sidebar's animation (it narrows below 720 pixels), so each size settles at once.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  // Two panes stacked, so that each case measures two mounts of different heights.
  await page.keyboard.press('Control+Shift+E');
  await page.waitForFunction(() => document.querySelectorAll('#stage .pane').length === 2);
  await waitForShell(page);

  const widths = [640, 794, 1023, 1366];
  const heights = [360, 517, 670, 800, 957];
  const paddings = [0, 3, 8, 17, 40, 64];
  const faults = [];
  for (const padding of paddings) {
    await page.evaluate((p) => {
      const { ctrl } = window.__tarnwick.app;
      ctrl.store.updateSettings({ padding: p });
      ctrl.applyTheme();
    }, padding);
    for (const width of widths) {
      for (const height of heights) {
        await page.setViewportSize({ width, height });
        // The fit the window's resize runs 60 ms later, run once the layout has settled; then
        // wait until the terminals have drawn their new grids.
        await page.evaluate(async () => {
          for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
          const { ctrl } = window.__tarnwick.app;
          for (const id of ctrl.store.paneIdsInActiveTab) ctrl.pool.fitPane(id);
        });
        await page.waitForFunction(() => {
          const { ctrl } = window.__tarnwick.app;
          return ctrl.store.paneIdsInActiveTab.every((id) => {
            // Fitted again at each look (nothing is done when the grid already fits): a layout
            // that still moved after the first fit is then measured fitted, not as it was. How
            // often that changed a grid is counted, and told at the end.
            const term = ctrl.pool.get(id);
            const grid = `${term.cols}x${term.rows}`;
            ctrl.pool.fitPane(id);
            if (`${term.cols}x${term.rows}` !== grid) window.__lateFits = (window.__lateFits ?? 0) + 1;
            const mount = document.querySelector(`[data-term-mount="${id}"]`);
            const screenWidth = mount.querySelector('.xterm-screen').getBoundingClientRect().width;
            const cell = term._core._renderService.dimensions.css.cell;
            return mount.querySelector('.xterm-rows').children.length === term.rows && Math.abs(screenWidth - term.cols * cell.width) < 1;
          });
        });
        for (const pane of await measure(page)) {
          const where = `${width} x ${height}, padding ${padding}, pane ${pane.id}: ${JSON.stringify(pane)}`;
          if (pane.contentBottom - pane.contentTop < pane.rowHeight) {
            // Room for less than one row (a low pane with a wide padding) still shows one.
            if (pane.rows !== 1) faults.push(`more than one row without room for one: ${where}`);
            continue;
          }
          // The fit measures whole pixels, so up to one pixel beyond a row may be left over too.
          const unused = pane.contentBottom - pane.lastRowBottom;
          if (pane.lastRowBottom > pane.contentBottom + 0.01) faults.push(`last row cut: ${where}`);
          else if (unused >= pane.rowHeight + 1) faults.push(`more than a row unused: ${where}`);
          if (pane.screenRight > pane.contentRight + 0.01) faults.push(`last column cut: ${where}`);
        }
      }
    }
  }
  t.diagnostic(`grids changed by a fit after the first: ${await page.evaluate(() => window.__lateFits ?? 0)}`);
  assert.deepEqual(faults, []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('hiding and showing the sidebar refits the terminals to the stage\'s new width', async () => {
  const { page, errors } = await openApp(served);
  const sidebarWidth = () => page.evaluate(() => document.querySelector('.sidebar').getBoundingClientRect().width);
  /** Waits until the pane's last column ends within its mount, at most a scroll bar and a column short of its edge. */
  const fitted = (what) =>
    page
      .waitForFunction(
        () => {
          const { ctrl } = window.__tarnwick.app;
          const id = ctrl.store.state.focusedPaneId;
          const mount = document.querySelector(`[data-term-mount="${id}"]`);
          const style = getComputedStyle(mount);
          const right = mount.getBoundingClientRect().right - parseFloat(style.paddingRight);
          const screen = mount.querySelector('.xterm-screen').getBoundingClientRect().right;
          const cell = ctrl.pool.get(id)._core._renderService.dimensions.css.cell.width;
          return screen <= right + 0.01 && right - screen < cell + 15;
        },
        null,
        { timeout: 5000 },
      )
      .catch(() => assert.fail(`the grid does not fit its mount ${what}`));
  await fitted('at the start');
  const shown = await sidebarWidth();
  await page.keyboard.press('Control+B');
  await page.waitForFunction(() => document.querySelector('.sidebar').getBoundingClientRect().width === 0);
  await fitted('with the sidebar hidden');
  await page.keyboard.press('Control+B');
  await page.waitForFunction((w) => document.querySelector('.sidebar').getBoundingClientRect().width === w, shown);
  await fitted('with the sidebar shown again');
  assert.deepEqual(errors, []);
  await page.close();
});
