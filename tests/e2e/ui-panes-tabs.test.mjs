// A user's paths through panes and tabs in the page (browser preview, headless Chromium): the
// start, splitting to both limits, closing panes and tabs, the focus keys in both writing
// directions, restarting a shell, the tab keys, renaming a tab, the context menus and a dropped
// file.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { before, test } from 'node:test';

import {
  drawnPanes,
  focusBody,
  openApp,
  runLine,
  screenshot,
  snapshot,
  storedConfig,
  toastTexts,
  waitForKeyboardIn,
  waitForShell,
  waitForToast,
} from './lib/app-page.mjs';
import { servedBrowser, twoFrames } from './lib/browser.mjs';
import { outputDir } from './lib/paths.mjs';

const served = servedBrowser();
before(() => mkdir(outputDir, { recursive: true }));

const active = async (page) => {
  const s = await snapshot(page);
  const ws = s.workspaces.find((w) => w.id === s.activeWorkspaceId);
  return { ...s, ws, tab: ws.tabs.find((t) => t.id === s.activeTabId) };
};

/** Waits until the active tab has `count` panes drawn and the focused one runs its shell. */
async function expectPanes(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#stage [data-pane-id]').length === n, count);
  await waitForShell(page);
}

/** Clicks a pane's title, as a user does to focus it, and waits until its terminal takes the keys. */
async function clickPane(page, id) {
  await page.click(`[data-pane-id="${id}"] .pane-title`);
  await waitForKeyboardIn(page, id);
}

test('the start shows the first workspace named after its directory, with a running shell and no splash', async () => {
  const { page, errors } = await openApp(served);
  const { workspaces, tab, focusedPaneId } = await active(page);
  assert.deepEqual(workspaces.map((w) => [w.name, w.root]), [['preview', 'C:\\Users\\preview']]);
  assert.equal(await page.textContent('.ws-item .ws-name'), 'preview');
  assert.equal(await page.textContent('.titlebar-ws'), 'preview');
  assert.deepEqual(await drawnPanes(page), tab.panes);
  await waitForKeyboardIn(page, focusedPaneId);
  assert.equal(await page.$eval('#splash', (n) => getComputedStyle(n).pointerEvents), 'none');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('splash')).opacity === '0');
  assert.deepEqual(await toastTexts(page), ['Browser preview: terminal is simulated. Use scripts/run for a real shell.']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('splitting stops at 8 panes in a tab and at 4 levels of nesting, each with its toast', async () => {
  const { page, errors } = await openApp(served);
  // Balanced splits: each pane is split once it is the shallowest, so 8 panes fit in 3 levels.
  const splitFocused = async (keys, count) => {
    await page.keyboard.press(keys);
    await expectPanes(page, count);
  };
  await splitFocused('Control+Shift+D', 2);
  const [a, b] = await drawnPanes(page);
  await clickPane(page, a);
  await splitFocused('Control+Shift+E', 3);
  await clickPane(page, b);
  await splitFocused('Control+Shift+E', 4);
  for (const id of await drawnPanes(page)) {
    await clickPane(page, id);
    await splitFocused('Control+Shift+D', (await drawnPanes(page)).length + 1);
  }
  assert.equal((await drawnPanes(page)).length, 8);
  await page.keyboard.press('Control+Shift+D');
  await waitForToast(page, '单个标签最多 8 个面板');
  assert.equal((await drawnPanes(page)).length, 8);
  await screenshot(page, 'ui-eight-panes');

  // A new tab, split always at its newest pane, goes 4 levels deep and no further.
  await page.keyboard.press('Control+Shift+T');
  await expectPanes(page, 1);
  for (let n = 2; n <= 5; n++) await splitFocused('Control+Shift+D', n);
  await page.keyboard.press('Control+Shift+D');
  await waitForToast(page, '分屏最多 4 层嵌套');
  assert.equal((await drawnPanes(page)).length, 5);

  // The shape reaches the stored configuration with the save that follows the last split.
  const count = (node) => (node.type === 'pane' ? 1 : count(node.children[0]) + count(node.children[1]));
  const storedShape = async () => ((await storedConfig(page))?.workspaces[0].tabs ?? []).map((t) => count(t.layout));
  for (const deadline = Date.now() + 20000; JSON.stringify(await storedShape()) !== '[8,5]' && Date.now() < deadline; ) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(await storedShape(), [8, 5]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('closing panes and tabs hands the focus to the successor', async () => {
  const { page, errors } = await openApp(served);
  await page.keyboard.press('Control+Shift+D');
  await expectPanes(page, 2);
  await page.keyboard.press('Control+Shift+E');
  await expectPanes(page, 3);
  const [left, rightTop, rightBottom] = await drawnPanes(page);

  // Closing the left pane: its neighbour to the right takes the focus, keyboard included.
  await clickPane(page, left);
  await page.keyboard.press('Control+Shift+W');
  await expectPanes(page, 2);
  assert.deepEqual(await drawnPanes(page), [rightTop, rightBottom]);
  assert.equal((await snapshot(page)).focusedPaneId, rightTop);
  await waitForKeyboardIn(page, rightTop);

  // The pane header's close button closes that pane even while another one is focused.
  await page.hover(`[data-pane-id="${rightBottom}"] .pane-header`);
  await page.click(`[data-pane-id="${rightBottom}"] .pane-actions button:last-child`);
  await expectPanes(page, 1);
  assert.deepEqual(await drawnPanes(page), [rightTop]);

  // Three tabs: closing the active third makes the second active, closing the first (active)
  // makes the former second active; each time its pane has the keyboard.
  await page.keyboard.press('Control+Shift+T');
  await expectPanes(page, 1);
  await page.keyboard.press('Control+Shift+T');
  await expectPanes(page, 1);
  const tabs = (await active(page)).ws.tabs.map((t) => t.id);
  assert.equal(tabs.length, 3);
  await page.click(`.tab[data-tab-id="${tabs[2]}"] .tab-close`);
  await page.waitForFunction(() => document.querySelectorAll('.tab').length === 2);
  let now = await active(page);
  assert.equal(now.activeTabId, tabs[1]);
  await waitForKeyboardIn(page, now.focusedPaneId);

  await page.click(`.tab[data-tab-id="${tabs[0]}"]`);
  await expectPanes(page, 1);
  await page.click(`.tab[data-tab-id="${tabs[0]}"] .tab-close`);
  await page.waitForFunction(() => document.querySelectorAll('.tab').length === 1);
  now = await active(page);
  assert.equal(now.activeTabId, tabs[1]);
  assert.deepEqual(await drawnPanes(page), now.tab.panes);

  // Closing the last tab leaves a fresh one with a new shell.
  await page.keyboard.press('Control+Shift+W');
  await page.waitForFunction((id) => document.querySelector('.tab')?.getAttribute('data-tab-id') !== id, tabs[1]);
  await expectPanes(page, 1);
  assert.equal((await active(page)).ws.tabs.length, 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Ctrl+Shift+Left and Right move the focus to the pane on that side of the screen, right to left too', async () => {
  const { page, errors } = await openApp(served);
  await page.keyboard.press('Control+Shift+D');
  await expectPanes(page, 2);
  /** Which of the two panes, as the screen shows them, has the focus. */
  const focusedSide = () =>
    page.evaluate(() => {
      const focused = window.__tarnwick.app.ctrl.store.state.focusedPaneId;
      const panes = [...document.querySelectorAll('#stage [data-pane-id]')];
      const x = (id) => panes.find((p) => p.getAttribute('data-pane-id') === id).getBoundingClientRect().left;
      const other = panes.map((p) => p.getAttribute('data-pane-id')).find((id) => id !== focused);
      return x(focused) < x(other) ? 'left' : 'right';
    });
  for (const locale of ['en', 'ar']) {
    await page.keyboard.press('Control+Comma');
    await page.selectOption('.settings .input-locale', locale);
    await page.waitForFunction((tag) => document.documentElement.lang === tag, locale);
    await page.keyboard.press('Escape');
    await waitForKeyboardIn(page);
    for (const [key, side] of [
      ['Control+Shift+ArrowLeft', 'left'],
      ['Control+Shift+ArrowRight', 'right'],
      ['Control+Shift+ArrowLeft', 'left'],
    ]) {
      await page.keyboard.press(key);
      assert.equal(await focusedSide(), side, `${locale}: ${key}`);
      await waitForKeyboardIn(page);
    }
  }
  assert.equal(await page.getAttribute('html', 'dir'), 'rtl');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a restarted shell has the keyboard, restarted by its button, its menu or Ctrl+Shift+P', async () => {
  const { page, errors } = await openApp(served);
  const pane = (await snapshot(page)).focusedPaneId;
  const restarts = [
    ['the button', () => page.click(`[data-pane-id="${pane}"] .pane-overlay button`)],
    [
      'the menu',
      async () => {
        await page.click(`[data-pane-id="${pane}"] .pane-header`, { button: 'right' });
        await page.click('.menu-item:has-text("Restart shell")');
      },
    ],
    ['Ctrl+Shift+P', () => page.keyboard.press('Control+Shift+P')],
  ];
  for (const [index, [how, restart]] of restarts.entries()) {
    await page.keyboard.type('exit');
    await page.keyboard.press('Enter');
    await page.waitForSelector(`[data-pane-id="${pane}"].is-exited`);
    await restart();
    await page.waitForSelector(`[data-pane-id="${pane}"]:not(.is-exited)`);
    await waitForShell(page, pane);
    await waitForKeyboardIn(page, pane).catch(() => assert.fail(`no keyboard after a restart by ${how}`));
    await runLine(page, pane, `echo restarted-${index}`, `restarted-${index}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('Ctrl+Shift+T, Ctrl+Tab, Ctrl+Shift+Tab and Alt+2 move between tabs; Alt+2 in a terminal is typing', async () => {
  const { page, errors } = await openApp(served);
  await page.keyboard.press('Control+Shift+T');
  await expectPanes(page, 1);
  await page.keyboard.press('Control+Shift+T');
  await expectPanes(page, 1);
  const tabs = (await active(page)).ws.tabs.map((t) => t.id);
  const activeTab = async () => (await snapshot(page)).activeTabId;
  assert.equal(await activeTab(), tabs[2]);
  assert.equal(await page.getAttribute('.tab.is-active', 'data-tab-id'), tabs[2]);

  await page.keyboard.press('Control+Tab');
  assert.equal(await activeTab(), tabs[0]); // wraps from the last to the first
  await page.keyboard.press('Control+Shift+Tab');
  assert.equal(await activeTab(), tabs[2]);
  await page.keyboard.press('Control+Shift+Tab');
  assert.equal(await activeTab(), tabs[1]);

  // In a terminal, Alt+2 goes to the shell; with the page body focused, it jumps to tab 2.
  await page.keyboard.press('Control+Tab');
  await waitForShell(page);
  await waitForKeyboardIn(page);
  await page.keyboard.press('Alt+2');
  assert.equal(await activeTab(), tabs[2]);
  await focusBody(page);
  await page.keyboard.press('Alt+2');
  assert.equal(await activeTab(), tabs[1]);
  await page.keyboard.press('Alt+9'); // no ninth tab
  assert.equal(await activeTab(), tabs[1]);
  await page.waitForSelector(`.tab.is-active[data-tab-id="${tabs[1]}"]`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('at 640 px the active tab is in full view after a tab is added, after the active tab changes and after the window narrows', async () => {
  const { page, errors } = await openApp(served);
  await page.setViewportSize({ width: 640, height: 360 });
  // The engine ends the strip's scroll range at a whole pixel, so the last tab of a strip whose
  // tabs add up to a fraction of one can stay up to a pixel short of its edge.
  const inView = () => {
    const strip = document.querySelector('.tabs').getBoundingClientRect();
    const tab = document.querySelector('.tab.is-active').getBoundingClientRect();
    return tab.left > strip.left - 1 && tab.right < strip.right + 1;
  };
  // The strip scrolls in the frame after the tab bar's latest render, and renders go on while a
  // new tab's shell starts: each one moves the scroll a frame later.
  const expectInView = (what) =>
    page.waitForFunction(inView, null, { polling: 'raf', timeout: 20000 }).catch(() => assert.fail(`${what} is not in full view`));
  for (let n = 2; n <= 9; n++) {
    await page.keyboard.press('Control+Shift+T');
    await page.waitForFunction((count) => document.querySelectorAll('.tab').length === count, n);
  }
  const tabs = (await active(page)).ws.tabs.map((t) => t.id);
  await expectInView('the ninth tab, just added');
  await page.keyboard.press('Control+Tab');
  await page.waitForSelector(`.tab.is-active[data-tab-id="${tabs[0]}"]`);
  await expectInView('the first tab, reached by Ctrl+Tab');
  await page.keyboard.press('Control+Shift+Tab');
  await page.waitForSelector(`.tab.is-active[data-tab-id="${tabs[8]}"]`);
  await expectInView('the last tab, reached by Ctrl+Shift+Tab');

  // Wide, every tab fits and the strip has nothing to scroll; narrowed again, it must follow.
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => document.querySelector('.tabs').scrollLeft === 0);
  await page.setViewportSize({ width: 640, height: 360 });
  await expectInView('the last tab after the window narrowed');
  // Only the strip scrolls: the title bar around it stays in place.
  assert.deepEqual(await page.$$eval('.titlebar, .titlebar-center', (nodes) => nodes.map((n) => n.scrollLeft)), [0, 0]);
  await screenshot(page, 'ui-tabs-640');
  assert.deepEqual(errors, []);
  await page.close();
});

test('at 640 x 360 every pane header keeps its title and its shown buttons inside the pane, however narrow the split', async () => {
  const { page, errors } = await openApp(served);
  await page.setViewportSize({ width: 640, height: 360 });
  await page.keyboard.press('Control+Shift+D');
  await expectPanes(page, 2);
  /** Per pane: its width, the title's width, how many header buttons show and whether all lie inside the border. */
  const headers = () =>
    page.$$eval('#stage .pane', (panes) =>
      panes.map((pane) => {
        const box = pane.getBoundingClientRect();
        const inside = (r) => r.left >= box.left + 0.5 && r.right <= box.right - 0.5;
        const title = pane.querySelector('.pane-title').getBoundingClientRect();
        const buttons = [...pane.querySelectorAll('.pane-actions button')].filter((b) => b.getClientRects().length > 0);
        return {
          width: box.width,
          title: title.width,
          buttons: buttons.length,
          inside: inside(title) && buttons.every((b) => inside(b.getBoundingClientRect())),
        };
      }),
    );
  const seen = [];
  const check = async (what) => {
    for (const header of await headers()) {
      seen.push(Math.round(header.width));
      const where = `${what}: ${JSON.stringify(header)}`;
      assert.equal(header.inside, true, where);
      // Room for at least a character or an ellipsis wherever a close button shows too.
      if (header.width >= 56) assert.ok(header.title >= 10 && header.buttons >= 1, where);
      if (header.width >= 200) assert.equal(header.buttons, 5, where);
    }
  };
  // The splitter from its default ratio to either clamp, by its keys.
  await page.focus('.splitter');
  await check('ratio 0.5');
  for (const key of ['Shift+ArrowLeft', 'Shift+ArrowRight']) {
    for (let step = 0; step < 11; step++) {
      await page.keyboard.press(key);
      await twoFrames(page); // the new ratio is drawn in the frame after the key
      await check(`after ${step + 1} x ${key}`);
    }
  }
  assert.ok(Math.min(...seen) <= 57 && Math.max(...seen) >= 400, `pane widths seen: ${[...new Set(seen)].sort((a, b) => a - b)}`);

  // The narrowest side split once more: two panes of some 25 pixels.
  const [, narrow] = await drawnPanes(page);
  await page.click(`[data-pane-id="${narrow}"] .pane-title`);
  await waitForKeyboardIn(page, narrow);
  await page.keyboard.press('Control+Shift+D');
  await expectPanes(page, 3);
  await check('the narrow pane split again');
  await screenshot(page, 'ui-narrow-panes-640');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a double click renames a tab in place; Escape keeps the old name, an empty name restores the derived one, and the keys go back to the terminal', async () => {
  const { page, errors } = await openApp(served);
  const tab = (await active(page)).tab.id;
  const label = () => page.textContent(`.tab[data-tab-id="${tab}"] .tab-label`);
  assert.equal(await label(), 'preview');
  await page.keyboard.press('Control+Shift+T');
  await expectPanes(page, 1);

  // A double click on the other tab selects it and opens its name for editing, focused.
  await page.dblclick(`.tab[data-tab-id="${tab}"]`);
  const input = page.locator('.tab-rename');
  await input.waitFor();
  await page.waitForFunction(() => document.activeElement?.classList.contains('tab-rename'));
  assert.equal((await snapshot(page)).activeTabId, tab);
  assert.equal(await input.inputValue(), 'preview');
  // Letters typed there only edit the name; a Ctrl combination still acts: the split's new pane
  // takes the focus, and the name, left, is accepted.
  await page.keyboard.type('build server');
  assert.equal((await drawnPanes(page)).length, 1);
  await page.keyboard.press('Control+Shift+D');
  await expectPanes(page, 2);
  await page.waitForSelector('.tab-rename', { state: 'detached' });
  assert.equal(await label(), 'build server');
  await page.waitForFunction((id) => {
    const stored = JSON.parse(localStorage.getItem('tarnwick.mock.config.v1'));
    return stored?.workspaces[0].tabs.find((t) => t.id === id)?.title === 'build server';
  }, tab);

  await page.dblclick(`.tab[data-tab-id="${tab}"]`);
  await page.waitForFunction(() => document.activeElement?.classList.contains('tab-rename'));
  await page.keyboard.type('discarded');
  await page.keyboard.press('Escape');
  await page.waitForSelector('.tab-rename', { state: 'detached' });
  assert.equal(await label(), 'build server');
  // The keys go back to the focused pane's terminal after a rename, cancelled or accepted.
  const focused = (await snapshot(page)).focusedPaneId;
  await waitForKeyboardIn(page, focused);
  await runLine(page, focused, 'echo after-cancel', 'after-cancel');

  await page.dblclick(`.tab[data-tab-id="${tab}"]`);
  await input.waitFor();
  await input.fill('   ');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.tab-rename', { state: 'detached' });
  assert.equal(await label(), 'preview');
  assert.equal((await active(page)).tab.title, null);
  await waitForKeyboardIn(page, focused);
  await runLine(page, focused, 'echo after-accept', 'after-accept');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the pane and workspace menus act; the sidebar and tab bar show no menu; a dropped file changes nothing', async () => {
  const { page, errors } = await openApp(served);
  const [first] = await drawnPanes(page);
  const labels = () => page.$$eval('.menu .menu-item .menu-label', (n) => n.map((e) => e.textContent));

  await page.click(`[data-pane-id="${first}"] .term-mount`, { button: 'right' });
  await page.waitForSelector('.menu');
  assert.deepEqual(await labels(), ['Split right', 'Split down', 'Copy selection', 'Paste', 'Select all', 'Clear screen', 'Close pane']);
  await page.click('.menu-item:has-text("Split right")');
  await expectPanes(page, 2);
  assert.equal(await page.$('.menu'), null);

  // Escape closes an open menu when the focus is outside the terminals.
  await page.click(`[data-pane-id="${first}"] .term-mount`, { button: 'right' });
  await page.waitForSelector('.menu');
  await focusBody(page);
  assert.equal(await page.$('.menu'), null); // a press outside closes it too
  await page.click(`[data-pane-id="${first}"] .term-mount`, { button: 'right' });
  await page.waitForSelector('.menu');
  await page.keyboard.press('Escape');
  await page.waitForSelector('.menu', { state: 'detached' });

  // The exited pane's menu starts with the restart.
  await clickPane(page, first);
  await page.keyboard.type('exit');
  await page.keyboard.press('Enter');
  await page.waitForSelector(`[data-pane-id="${first}"].is-exited`);
  await page.click(`[data-pane-id="${first}"] .pane-header`, { button: 'right' });
  await page.waitForSelector('.menu');
  assert.equal((await labels())[0], 'Restart shell');
  await page.click('.menu-item:has-text("Restart shell")');
  await page.waitForSelector(`[data-pane-id="${first}"]:not(.is-exited)`);
  await waitForShell(page, first);

  // The workspace menu under the workspace's name: delete is disabled with one workspace.
  await page.click('.titlebar-ws');
  await page.waitForSelector('.menu');
  assert.deepEqual(await labels(), ['New workspace', 'Edit current workspace', 'New tab', 'Delete current workspace']);
  assert.equal(await page.isDisabled('.menu-item:has-text("Delete current workspace")'), true);
  await page.click('.menu-item:has-text("New tab")');
  await page.waitForFunction(() => document.querySelectorAll('.tab').length === 2);

  // Right clicks outside the stage open nothing and the browser's own menu is suppressed.
  const rightClick = (selector) =>
    page.evaluate((sel) => {
      const target = document.querySelector(sel);
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 20, clientY: 20 });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    }, selector);
  assert.equal(await rightClick('.ws-item'), true);
  assert.equal(await rightClick('.tab'), true);
  assert.equal(await page.$('.menu'), null);

  const before = await snapshot(page);
  const dropped = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['echo hi'], 'script.sh', { type: 'text/plain' }));
    const target = document.querySelector('.term-mount');
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data });
    const drop = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data });
    target.dispatchEvent(over);
    target.dispatchEvent(drop);
    return { over: over.defaultPrevented, drop: drop.defaultPrevented, href: location.href };
  });
  assert.deepEqual(dropped, { over: true, drop: true, href: served.server.url });
  assert.deepEqual(await snapshot(page), before);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a middle click in a pane pastes the clipboard once, and not the selection as well', async () => {
  const { page, errors } = await openApp(served);
  await served.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: served.server.url });
  const [id] = await drawnPanes(page);
  await page.evaluate(() => {
    window.sent = [];
    const { backend } = window.__tarnwick.app.ctrl;
    const write = backend.write.bind(backend);
    backend.write = (paneId, data) => {
      window.sent.push(data);
      return write(paneId, data);
    };
  });
  await page.evaluate(() => navigator.clipboard.writeText('echo from-the-clipboard'));
  // A drag over the prompt selects it, and the browser pastes a selection on a middle click by itself.
  const box = await page.$eval(`[data-term-mount="${id}"]`, (n) => n.getBoundingClientRect().toJSON());
  await page.mouse.move(box.x + 12, box.y + 14);
  await page.mouse.down();
  await page.mouse.move(box.x + 120, box.y + 14, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction((pane) => window.__tarnwick.app.ctrl.pool.getSelection(pane) !== '', id);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: 'middle' });
  await page.waitForFunction(() => window.sent.includes('echo from-the-clipboard'));
  assert.deepEqual(await page.evaluate(() => window.sent), ['echo from-the-clipboard']);
  assert.deepEqual(errors, []);
  await page.close();
});
