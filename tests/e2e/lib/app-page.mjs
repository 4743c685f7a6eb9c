// The real page in browser-preview mode, driven as a user drives it: helpers to start it fresh,
// read what it shows, and read its state through the debug handle for assertions.
import path from 'node:path';

import { openPage } from './browser.mjs';
import { outputDir } from './paths.mjs';

/** Where the preview keeps its configuration in local storage. */
export const PREVIEW_STORAGE_KEY = 'tarnwick.mock.config.v1';

/**
 * Opens the page served by `servedBrowser()` with an empty local storage and waits until its
 * panes are mounted and the splash has gone. The storage is emptied before the page's script
 * runs, once per page: a reload keeps what the page saved.
 */
export async function openApp({ browser, server }) {
  const empty = () => {
    if (sessionStorage.getItem('tarnwick.test.emptied')) return;
    sessionStorage.setItem('tarnwick.test.emptied', '1');
    localStorage.clear();
  };
  const opened = await openPage(browser.context, server.url, { initScript: { fn: empty } });
  await waitReady(opened.page);
  return opened;
}

/** Waits for the loaded configuration, the hidden splash and the focused pane's shell and keys. */
export async function waitReady(page) {
  await page.waitForFunction(() => window.__tarnwick?.ready() === true);
  await page.waitForSelector('#splash[data-hidden="true"]', { state: 'attached' });
  await waitForShell(page);
  await waitForKeyboardIn(page);
}

/** Waits until the focused pane's terminal shows the simulated shell's prompt. */
export function waitForShell(page, paneId = null) {
  return page.waitForFunction((id) => {
    const store = window.__tarnwick.app.ctrl.store;
    const target = id ?? store.state.focusedPaneId;
    const rows = document.querySelector(`[data-term-mount="${target}"] .xterm-rows`);
    return rows !== null && /PS \S+> /.test(rows.textContent.replace(/\u00a0/g, ' '));
  }, paneId);
}

/** Every line of a pane's terminal, its scrollback included, as one text. */
export function terminalText(page, paneId) {
  return page.evaluate((id) => {
    const buffer = window.__tarnwick.app.ctrl.pool.get(id).buffer.active;
    const lines = [];
    for (let y = 0; y < buffer.length; y++) lines.push(buffer.getLine(y)?.translateToString(true) ?? '');
    return lines.join('\n');
  }, paneId);
}

/** Types a command line into whatever has the keyboard and waits until the pane's terminal shows the line `output`. */
export async function runLine(page, paneId, line, output) {
  await page.keyboard.type(line);
  await page.keyboard.press('Enter');
  const deadline = Date.now() + 15000;
  while (!(await terminalText(page, paneId)).split('\n').includes(output)) {
    if (Date.now() > deadline) throw new Error(`"${line}" did not show "${output}" in pane ${paneId}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** A plain snapshot of what the Store holds: workspaces, tabs, panes, focus and settings. */
export function snapshot(page) {
  return page.evaluate(() => {
    const { store } = window.__tarnwick.app.ctrl;
    const panesOf = (node) => (node.type === 'pane' ? [node.id] : node.children.flatMap(panesOf));
    const { config, focusedPaneId, settingsOpen, sidebarOpen } = store.state;
    return {
      workspaces: config.workspaces.map((w) => ({
        id: w.id,
        name: w.name,
        root: w.root,
        activeTabId: w.activeTabId,
        tabs: w.tabs.map((t) => ({ id: t.id, title: t.title, panes: panesOf(t.layout) })),
      })),
      activeWorkspaceId: store.ws?.id ?? null,
      activeTabId: store.tab?.id ?? null,
      focusedPaneId,
      settings: config.settings,
      settingsOpen,
      sidebarOpen,
    };
  });
}

/** The configuration the preview last saved to local storage. */
export async function storedConfig(page) {
  return JSON.parse(await page.evaluate((key) => localStorage.getItem(key), PREVIEW_STORAGE_KEY));
}

/** The texts of the toasts shown now. */
export function toastTexts(page) {
  return page.$$eval('.toast .toast-text', (nodes) => nodes.map((n) => n.textContent));
}

export function waitForToast(page, text) {
  return page.waitForFunction((t) => [...document.querySelectorAll('.toast .toast-text')].some((n) => n.textContent === t), text);
}

/** The pane ids in the active tab, in layout order, as the stage draws them. */
export function drawnPanes(page) {
  return page.$$eval('#stage [data-pane-id]', (nodes) => nodes.map((n) => n.getAttribute('data-pane-id')));
}

/** Waits until the pane's terminal (the focused pane's when none is named) has the keyboard focus. */
export function waitForKeyboardIn(page, paneId = null) {
  return page.waitForFunction((id) => {
    const target = id ?? window.__tarnwick.app.ctrl.store.state.focusedPaneId;
    return document.activeElement?.closest('[data-pane-id]')?.getAttribute('data-pane-id') === target;
  }, paneId);
}

/** Moves the keyboard focus to the page body by a click on the sidebar's foot, which takes none. */
export async function focusBody(page) {
  await page.click('.sidebar-foot');
  await page.waitForFunction(() => document.activeElement === document.body);
}

/** Saves a picture of the window into the test output folder. */
export function screenshot(page, name) {
  return page.screenshot({ path: path.join(outputDir, `${name}.png`) });
}
