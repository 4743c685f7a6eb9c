// A user's paths through the settings view and the font keys in the page (browser preview,
// headless Chromium): the view holds the keyboard while it is open, the theme recolours the
// interface and the terminals, Arabic mirrors the layout, the font keys stop at 8 and 40, and a
// reset restores the defaults but keeps the workspaces. Pictures of the main screens in both
// themes go to build/test-output/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { before, test } from 'node:test';

import {
  openApp,
  runLine,
  screenshot,
  snapshot,
  storedConfig,
  terminalText,
  waitForKeyboardIn,
  waitForShell,
  waitForToast,
} from './lib/app-page.mjs';
import { servedBrowser, transitionsDone } from './lib/browser.mjs';
import { outputDir } from './lib/paths.mjs';

const served = servedBrowser();
before(() => mkdir(outputDir, { recursive: true }));

const openSettings = async (page) => {
  await page.keyboard.press('Control+Comma');
  await page.waitForSelector('.settings[data-open="true"] .settings-section');
};
const closeSettings = async (page) => {
  await page.keyboard.press('Escape');
  await page.waitForSelector('.settings[data-open="false"]', { state: 'attached' });
};

/** Where the keyboard is: "settings" inside the view, a pane id inside a pane, else the element's tag. */
const keyboardAt = (page) =>
  page.evaluate(() => {
    const at = document.activeElement;
    if (at?.closest('.settings')) return 'settings';
    return at?.closest('[data-pane-id]')?.getAttribute('data-pane-id') ?? at?.tagName ?? null;
  });

/** Whether the view is still open two frames after the last key, as the page and the Store see it. */
const stillOpen = (page) =>
  page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    const open = document.querySelector('.settings').getAttribute('data-open') === 'true';
    return open && window.__tarnwick.app.ctrl.store.state.settingsOpen;
  });

test('the open view holds the keyboard: typing reaches no terminal, Tab stays inside, closing gives the keys back', async () => {
  const { page, errors } = await openApp(served);
  const pane = (await snapshot(page)).focusedPaneId;
  // Typed at once after Ctrl+, as a fast typist does, before the view has even been drawn.
  await page.keyboard.press('Control+Comma');
  await page.keyboard.type('echo typed-behind-settings');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.settings[data-open="true"] .settings-section');
  await page.waitForFunction(() => document.activeElement?.closest('.settings') !== null);

  // Round the whole view and further, both ways: the focus never leaves it.
  const controls = await page.$$eval('.settings :is(button, input, select)', (nodes) => nodes.length);
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < controls + 3; i++) {
      await page.keyboard.press(key);
      assert.equal(await keyboardAt(page), 'settings', `${key} pressed ${i + 1} times`);
    }
  }

  // Escape closes it; the pane's terminal has the keys again, and nothing typed before reached it.
  await page.keyboard.press('Escape');
  await page.waitForSelector('.settings[data-open="false"]', { state: 'attached' });
  await waitForKeyboardIn(page, pane);
  await runLine(page, pane, 'echo after-escape', 'after-escape');

  // The close button does the same.
  await page.keyboard.press('Control+Comma');
  await page.waitForSelector('.settings[data-open="true"] .settings-section');
  await page.keyboard.type('echo typed-behind-settings');
  await page.keyboard.press('Enter');
  await page.click('.settings-head .icon-btn');
  await page.waitForSelector('.settings[data-open="false"]', { state: 'attached' });
  await waitForKeyboardIn(page, pane);
  await runLine(page, pane, 'echo after-close', 'after-close');
  assert.doesNotMatch(await terminalText(page, pane), /typed-behind-settings/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Space or Enter right after the gear button opened the view leaves it open', async () => {
  const { page, errors } = await openApp(served);
  const pane = (await snapshot(page)).focusedPaneId;
  const gear = '.titlebar [data-i18n-title="tabbar.settings"]';
  for (const key of ['Space', 'Enter']) {
    await page.click(gear);
    await page.waitForSelector('.settings[data-open="true"] .settings-section');
    assert.equal(await keyboardAt(page), 'settings', 'the focus stayed on the gear');
    await page.keyboard.press(key);
    assert.equal(await stillOpen(page), true, `${key} closed the view`);
    assert.equal(await keyboardAt(page), 'settings');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.settings[data-open="false"]', { state: 'attached' });
    await waitForKeyboardIn(page, pane);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

/** What the eye sees of the theme: page and pane colours, and the focused terminal's text colour. */
const colours = (page) =>
  page.evaluate(() => {
    const style = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
    const { ctrl } = window.__tarnwick.app;
    const term = ctrl.pool.get(ctrl.store.state.focusedPaneId);
    return {
      scheme: document.documentElement.dataset.theme,
      page: style('body', 'backgroundColor'),
      pane: style('.pane', 'backgroundColor'),
      text: style('.term-mount .xterm-rows', 'color'),
      terminalBackground: term.options.theme.background,
    };
  });


test('the theme switch recolours the interface and every terminal, saved at once; pictures of both themes', async () => {
  const { page, errors } = await openApp(served);
  await page.keyboard.press('Control+Shift+D');
  await page.waitForFunction(() => document.querySelectorAll('#stage .pane').length === 2);
  await waitForShell(page);
  await waitForKeyboardIn(page);
  await page.keyboard.type('colors');
  await page.keyboard.press('Enter');
  await transitionsDone(page); // the colours read are the final ones, not a fade's
  assert.deepEqual(await colours(page), {
    scheme: 'dark',
    page: 'rgb(19, 20, 24)',
    pane: 'rgb(26, 27, 32)',
    text: 'rgb(216, 213, 205)',
    terminalBackground: '#1a1b20',
  });
  await screenshot(page, 'ui-main-dark');
  await openSettings(page);
  await transitionsDone(page);
  await screenshot(page, 'ui-settings-dark');

  await page.click('.segment:text-is("宣纸")');
  await page.waitForSelector('.segment.is-active:text-is("宣纸")');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('tarnwick.mock.config.v1'))?.settings.theme === 'tarn-light');
  await transitionsDone(page);
  await screenshot(page, 'ui-settings-light');
  await closeSettings(page);
  await transitionsDone(page);
  assert.deepEqual(await colours(page), {
    scheme: 'light',
    page: 'rgb(222, 220, 213)',
    pane: 'rgb(244, 243, 238)',
    text: 'rgb(44, 45, 50)',
    terminalBackground: '#f4f3ee',
  });
  // Every terminal, not only the focused one.
  assert.deepEqual(
    await page.$$eval('.term-mount .xterm-rows', (rows) => rows.map((r) => getComputedStyle(r).color)),
    ['rgb(44, 45, 50)', 'rgb(44, 45, 50)'],
  );
  await screenshot(page, 'ui-main-light');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Arabic mirrors the layout and translates the interface; English puts it back', async () => {
  const { page, errors } = await openApp(served);
  const sides = () =>
    page.evaluate(() => {
      const x = (selector) => document.querySelector(selector).getBoundingClientRect().left;
      return { dir: document.documentElement.dir, sidebarRightOfStage: x('.sidebar') > x('.stage') };
    });
  assert.deepEqual(await sides(), { dir: 'ltr', sidebarRightOfStage: false });
  await openSettings(page);
  await page.selectOption('.settings .input-locale', 'ar');
  await page.waitForFunction(() => document.documentElement.lang === 'ar');
  await closeSettings(page);
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.sidebar')).width === '218px');
  assert.deepEqual(await sides(), { dir: 'rtl', sidebarRightOfStage: true });
  assert.notEqual(await page.textContent('.sidebar-label'), 'Workspaces');
  await screenshot(page, 'ui-main-rtl');

  await openSettings(page);
  await page.selectOption('.settings .input-locale', 'en');
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  await closeSettings(page);
  assert.deepEqual(await sides(), { dir: 'ltr', sidebarRightOfStage: false });
  assert.equal(await page.textContent('.sidebar-label'), 'Workspaces');
  assert.equal((await storedConfig(page)).settings.locale, 'en');
  assert.deepEqual(errors, []);
  await page.close();
});

test('every number field shows the longest value its limits allow whole, in English and Arabic, wide and at 640 x 360', async () => {
  const { page, errors } = await openApp(served);
  await openSettings(page);
  // Each field's limits and the values one step inside them; a value wider than the field
  // scrolls inside it, so its scroll width passes its client width.
  const clipped = () =>
    page.$$eval('.settings .input-number', (inputs) =>
      inputs.flatMap((input) => {
        const [min, max, step] = ['min', 'max', 'step'].map((name) => Number(input.getAttribute(name)));
        const shown = input.value;
        const cut = [];
        for (const value of [min, max, min + step, max - step]) {
          input.value = String(Number(value.toFixed(6)));
          if (input.scrollWidth > input.clientWidth) cut.push(`${input.value} in ${min}..${max}`);
        }
        input.value = shown;
        return cut;
      }),
    );
  for (const locale of ['en', 'ar']) {
    await page.selectOption('.settings .input-locale', locale);
    await page.waitForFunction((tag) => document.documentElement.dataset.locale === tag, locale);
    for (const viewport of [{ width: 1280, height: 800 }, { width: 640, height: 360 }]) {
      await page.setViewportSize(viewport);
      assert.deepEqual(await clipped(), [], `${locale} at ${viewport.width} x ${viewport.height}`);
    }
  }
  await page.locator('.settings .input-number').last().scrollIntoViewIfNeeded();
  await screenshot(page, 'ui-settings-numbers-ar-640');
  assert.deepEqual(errors, []);
  await page.close();
});

test('under Arabic, shell titles, paths, key names and button texts keep their own left-to-right order', async () => {
  const { page, errors } = await openApp(served);
  await openSettings(page);
  await page.selectOption('.settings .input-locale', 'ar');
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');

  /** The characters of the element's text as the page draws them, from left to right. */
  const drawn = (locator) =>
    locator.evaluate((node) => {
      const text = node.firstChild;
      const range = document.createRange();
      const chars = [];
      for (let i = 0; i < text.length; i++) {
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        chars.push([range.getBoundingClientRect().left, text.data[i]]);
      }
      return chars.sort((a, b) => a[0] - b[0]).map(([, c]) => c).join('');
    });
  const settingsButton = page.locator('.settings .btn-sm', { hasText: 'Custom' });
  assert.equal(await drawn(settingsButton), 'Custom…');
  assert.equal(await drawn(page.locator('.settings .shortcut-row kbd', { hasText: 'Ctrl+,' })), 'Ctrl+,');
  await closeSettings(page);

  // A shell names its terminal by its folder; the tab gets a title of its own.
  const pane = (await snapshot(page)).focusedPaneId;
  await page.evaluate((id) => window.__tarnwick.app.ctrl.pool.get(id).write('\x1b]0;~/src/tarnwick\x07'), pane);
  await page.waitForFunction((id) => document.querySelector(`[data-pane-id="${id}"] .pane-title`).textContent === '~/src/tarnwick', pane);
  await page.dblclick('.tab.is-active');
  await page.locator('.tab-rename').fill('mc [root@vm]:~');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.tab-rename', { state: 'detached' });
  assert.equal(await drawn(page.locator(`[data-pane-id="${pane}"] .pane-title`)), '~/src/tarnwick');
  assert.equal(await drawn(page.locator('.tab.is-active .tab-label')), 'mc [root@vm]:~');

  // The new-workspace dialog's folder field lays a typed path out left to right.
  await page.click('.sidebar-head .icon-btn');
  const folder = page.locator('.dialog input').nth(1);
  await folder.fill('/home/ana/src');
  assert.equal(await folder.evaluate((node) => node.matches(':dir(ltr)')), true);
  await screenshot(page, 'ui-rtl-dialog');
  await page.keyboard.press('Escape');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the font keys step the size within 8 to 40 and Ctrl+0 brings back 14', async () => {
  const { page, errors } = await openApp(served);
  const size = async () => {
    const s = await page.evaluate(() => {
      const { ctrl } = window.__tarnwick.app;
      const term = ctrl.pool.get(ctrl.store.state.focusedPaneId);
      return { setting: ctrl.store.settings.fontSize, terminal: term.options.fontSize, cols: term.cols };
    });
    assert.equal(s.terminal, s.setting);
    return s;
  };
  const start = await size();
  assert.equal(start.setting, 14);

  await page.keyboard.press('Control+Equal');
  await waitForToast(page, 'Font size 15px');
  const bigger = await size();
  assert.equal(bigger.setting, 15);
  assert.ok(bigger.cols < start.cols, `the grid was refitted: ${bigger.cols} columns after ${start.cols}`);
  assert.equal((await storedConfig(page)).settings.fontSize, 15);

  for (let i = 0; i < 30; i++) await page.keyboard.press('Control+Equal');
  await waitForToast(page, 'Font size 40px');
  assert.equal((await size()).setting, 40);
  assert.equal((await storedConfig(page)).settings.fontSize, 40);

  for (let i = 0; i < 40; i++) await page.keyboard.press('Control+Minus');
  await waitForToast(page, 'Font size 8px');
  assert.equal((await size()).setting, 8);
  // The keys with Shift held, as Ctrl+Shift+= is, mean nothing.
  await page.keyboard.press('Control+Shift+Equal');
  assert.equal((await size()).setting, 8);

  await page.keyboard.press('Control+0');
  await page.waitForFunction(() => window.__tarnwick.app.ctrl.store.settings.fontSize === 14);
  assert.deepEqual(await size(), start);
  assert.equal((await storedConfig(page)).settings.fontSize, 14);
  assert.deepEqual(errors, []);
  await page.close();
});

/** The focused terminal's cursor sampled every 50 ms for 1.6 s: its animation and whether it showed. */
const sampleCursor = (page) =>
  page.evaluate(async () => {
    const samples = [];
    for (let i = 0; i < 32; i++) {
      const cursor = document.querySelector('.term-mount .xterm-rows.xterm-focus .xterm-cursor');
      const style = getComputedStyle(cursor);
      samples.push({ animation: style.animationName, shown: style.boxShadow !== 'none' });
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { animations: [...new Set(samples.map((s) => s.animation))], shown: [...new Set(samples.map((s) => s.shown))].sort() };
  });

test('the focused cursor blinks by a timer, with no animation even when motion is reduced; unticking Blink keeps it shown', async () => {
  const { page, errors } = await openApp(served);
  assert.deepEqual(await sampleCursor(page), { animations: ['none'], shown: [false, true] });
  // The stylesheet shortens every animation to 1 ms then, which would flash an animated cursor on every frame.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.deepEqual(await sampleCursor(page), { animations: ['none'], shown: [false, true] });
  await openSettings(page);
  await page.click('.settings .checkbox:has-text("Blink") input');
  await closeSettings(page);
  await page.waitForFunction(() => document.activeElement?.classList.contains('xterm-helper-textarea'));
  assert.deepEqual(await sampleCursor(page), { animations: ['none'], shown: [true] });
  assert.deepEqual(errors, []);
  await page.close();
});

test('a reset restores every setting but keeps workspaces, tabs and layouts; Escape closes the view', async () => {
  const { page, errors } = await openApp(served);
  await page.keyboard.press('Control+Shift+T');
  await page.waitForFunction(() => document.querySelectorAll('.tab').length === 2);
  await page.keyboard.press('Control+Shift+E');
  await page.waitForFunction(() => document.querySelectorAll('#stage .pane').length === 2);
  for (let i = 0; i < 4; i++) await page.keyboard.press('Control+Equal');
  await openSettings(page);
  await page.click('.segment:text-is("宣纸")');
  await page.click('.settings .checkbox:has-text("Blink") input');
  const changed = await snapshot(page);
  assert.deepEqual([changed.settings.theme, changed.settings.fontSize, changed.settings.cursorBlink], ['tarn-light', 18, false]);

  // The confirmation shows above the settings view; cancelling changes nothing.
  await page.click('.settings .btn.is-danger');
  await page.waitForSelector('.dialog[role="alertdialog"]');
  const topmost = await page.evaluate(() => {
    const box = document.querySelector('.dialog[role="alertdialog"] .btn-danger').getBoundingClientRect();
    return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest('.dialog') !== null;
  });
  assert.equal(topmost, true);
  await page.click('.dialog[role="alertdialog"] .btn-ghost');
  assert.equal((await snapshot(page)).settings.theme, 'tarn-light');

  await page.click('.settings .btn.is-danger');
  await page.click('.dialog[role="alertdialog"] .btn-danger');
  await waitForToast(page, 'Settings restored to defaults');
  const reset = await snapshot(page);
  assert.deepEqual(reset.workspaces, changed.workspaces);
  assert.equal(reset.activeTabId, changed.activeTabId);
  assert.deepEqual([reset.settings.theme, reset.settings.fontSize, reset.settings.cursorBlink], ['tarn-dark', 14, true]);
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('tarnwick.mock.config.v1'))?.settings.theme === 'tarn-dark');
  assert.deepEqual((await storedConfig(page)).workspaces, (await page.evaluate(() => window.__tarnwick.app.ctrl.store.state.config.workspaces)));

  // No shortcut acts behind the view; Escape closes it and gives the terminal the keys again.
  await page.keyboard.press('Control+B');
  assert.equal((await snapshot(page)).sidebarOpen, true);
  await closeSettings(page);
  await page.waitForFunction(() => document.activeElement?.classList.contains('xterm-helper-textarea'));
  await page.keyboard.press('Control+B');
  assert.equal((await snapshot(page)).sidebarOpen, false);
  assert.deepEqual(errors, []);
  await page.close();
});
