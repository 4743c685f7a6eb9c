// A user's path through workspaces in the page (browser preview, headless Chromium): adding one
// through the prompt, editing it, switching, deleting it, and the refusal to delete the last one.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  drawnPanes,
  openApp,
  runLine,
  snapshot,
  storedConfig,
  terminalText,
  waitForKeyboardIn,
  waitForShell,
  waitForToast,
} from './lib/app-page.mjs';
import { servedBrowser } from './lib/browser.mjs';

const served = servedBrowser();

const item = (name) => `.ws-item:has(.ws-name:text-is("${name}"))`;
const names = (page) => page.$$eval('.ws-item .ws-name', (n) => n.map((e) => e.textContent));

/** Fills the open prompt's fields (null leaves a field as it is) and saves it with Enter. */
async function answerPrompt(page, first, second) {
  await page.waitForSelector('.dialog[role="dialog"]');
  const inputs = page.locator('.dialog[role="dialog"] input');
  if (first !== null) await inputs.nth(0).fill(first);
  if (second !== null) await inputs.nth(1).fill(second);
  await inputs.nth(0).press('Enter');
  await page.waitForSelector('.dialog[role="dialog"]', { state: 'detached' });
}

test('workspaces are added, edited, switched and deleted through the sidebar; the last one stays', async () => {
  const { page, errors } = await openApp(served);

  // Add: the prompt offers the home directory; an empty name takes the directory's last folder.
  await page.click('.sidebar-head .icon-btn');
  await page.waitForSelector('.dialog[role="dialog"]');
  assert.equal(await page.inputValue('.dialog[role="dialog"] input >> nth=1'), 'C:\\Users\\preview');
  // The preview has no folder picker: its button leaves the directory as it is.
  await page.click('.dialog[role="dialog"] .field-row .btn');
  assert.equal(await page.inputValue('.dialog[role="dialog"] input >> nth=1'), 'C:\\Users\\preview');
  await answerPrompt(page, '', 'D:\\src\\site');
  await waitForToast(page, 'Workspace “site” created');
  assert.deepEqual(await names(page), ['preview', 'site']);
  await page.waitForSelector(`${item('site')}.is-active`);
  assert.equal(await page.textContent('.titlebar-ws'), 'site');
  await waitForShell(page);
  const site = await snapshot(page);
  assert.equal(site.workspaces[1].root, 'D:\\src\\site');
  assert.deepEqual(await drawnPanes(page), site.workspaces[1].tabs[0].panes);
  // The new shell starts in the workspace's directory.
  await waitForKeyboardIn(page);
  await page.keyboard.type('pwd');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() =>
    [...document.querySelector('#stage .xterm-rows').children].some((row) => row.textContent.replace(/\u00a0/g, ' ').trim() === 'D:\\src\\site'),
  );

  // Edit through the item's tool: name and directory change; a cancelled edit changes nothing.
  await page.hover(item('site'));
  await page.click(`${item('site')} .ws-tools .icon-btn >> nth=0`);
  await page.waitForSelector('.dialog[role="dialog"]');
  assert.equal(await page.inputValue('.dialog[role="dialog"] input >> nth=0'), 'site');
  await page.keyboard.press('Escape');
  await page.waitForSelector('.dialog[role="dialog"]', { state: 'detached' });
  await page.hover(item('site'));
  await page.click(`${item('site')} .ws-tools .icon-btn >> nth=0`);
  await answerPrompt(page, 'website', 'D:\\src\\web');
  await waitForToast(page, 'Workspace updated');
  assert.deepEqual(await names(page), ['preview', 'website']);
  assert.equal(await page.getAttribute(item('website'), 'title'), 'D:\\src\\web');
  assert.equal(await page.textContent(`${item('website')} .ws-path`), '…\\src\\web');

  // Switch back by a click on the item.
  await page.click(`${item('preview')} .ws-name`);
  await page.waitForSelector(`${item('preview')}.is-active`);
  assert.equal(await page.textContent('.titlebar-ws'), 'preview');

  // Delete the other one through its tool and the danger confirmation; cancelling keeps it.
  await page.hover(item('website'));
  await page.click(`${item('website')} .ws-tools .icon-btn >> nth=1`);
  await page.waitForSelector('.dialog[role="alertdialog"]');
  assert.equal(await page.textContent('.dialog-title'), 'Delete workspace “website”');
  await page.click('.dialog[role="alertdialog"] .btn-ghost');
  assert.deepEqual(await names(page), ['preview', 'website']);
  await page.hover(item('website'));
  await page.click(`${item('website')} .ws-tools .icon-btn >> nth=1`);
  await page.click('.dialog[role="alertdialog"] .btn-danger');
  await page.waitForFunction(() => document.querySelectorAll('.ws-item').length === 1);
  assert.deepEqual(await names(page), ['preview']);

  // The last workspace cannot go.
  await page.hover(item('preview'));
  await page.click(`${item('preview')} .ws-tools .icon-btn >> nth=1`);
  await waitForToast(page, 'Keep at least one workspace');
  assert.equal(await page.$('.dialog'), null);
  assert.deepEqual(await names(page), ['preview']);

  // Every change reached the stored configuration.
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('tarnwick.mock.config.v1'))?.workspaces.length === 1);
  assert.deepEqual((await storedConfig(page)).workspaces.map((w) => w.name), ['preview']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('workspaces and their tabs survive a reload', async () => {
  const { page, errors } = await openApp(served);
  await page.click('.sidebar-head .icon-btn');
  await answerPrompt(page, 'logs', '/var/log');
  await waitForShell(page);
  await page.keyboard.press('Control+Shift+T');
  await page.waitForFunction(() => document.querySelectorAll('.tab').length === 2);
  const before = await snapshot(page);
  await page.reload();
  await page.waitForFunction(() => window.__tarnwick?.ready() === true);
  await waitForShell(page);
  const afterReload = await snapshot(page);
  assert.deepEqual(afterReload.workspaces, before.workspaces);
  assert.equal(afterReload.activeWorkspaceId, before.activeWorkspaceId);
  assert.deepEqual(await names(page), ['preview', 'logs']);
  assert.deepEqual(errors, []);
  await page.close();
});

// Confirmations and prompts are modal: a key typed in the moment between a dialog's opening and
// its taking the focus must not reach the terminal behind it, nor Tab past its last control walk
// out of it into the page behind.
test('a dialog holds the keyboard: nothing typed reaches the terminal behind it, and Tab stays inside', async () => {
  const { page, errors } = await openApp(served);
  const pane = (await snapshot(page)).focusedPaneId;
  const inDialog = () => page.evaluate(() => document.activeElement?.closest('.dialog') !== null);

  // Typed at once after a confirmation opened over the focused terminal: neither the terminal nor
  // the confirmation's buttons take those keys, its Space and Enter included.
  await page.evaluate(() => {
    window.__answer = null;
    window.__tarnwick.app.ctrl.confirm({ title: 'Sure?', body: 'Really.', confirmText: 'Yes', danger: true }).then((a) => (window.__answer = a));
  });
  await page.keyboard.type('echo typed-behind-dialog');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement?.closest('.dialog[role="alertdialog"]') !== null);
  assert.equal(await page.evaluate(() => window.__answer), null);
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press(key);
      assert.equal(await inDialog(), true, `${key} pressed ${i + 1} times in the confirmation`);
    }
  }
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.__answer === false);

  // The prompt: two fields, the folder button and its two buttons, walked round both ways.
  await page.click('.sidebar-head .icon-btn');
  await page.waitForFunction(() => document.activeElement?.closest('.dialog[role="dialog"]') !== null);
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press(key);
      assert.equal(await inDialog(), true, `${key} pressed ${i + 1} times in the prompt`);
    }
  }
  await page.keyboard.press('Escape');
  await page.waitForSelector('.dialog', { state: 'detached' });

  await page.click(`[data-term-mount="${pane}"]`);
  await waitForKeyboardIn(page, pane);
  await runLine(page, pane, 'echo after-dialogs', 'after-dialogs');
  assert.doesNotMatch(await terminalText(page, pane), /typed-behind-dialog/);
  assert.deepEqual(errors, []);
  await page.close();
});
