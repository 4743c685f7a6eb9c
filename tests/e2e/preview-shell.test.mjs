// The page in browser-preview mode: a pane's terminal shows the simulated shell, takes typed
// commands and draws heavy output to the end.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, servedBrowser } from './lib/browser.mjs';

const served = servedBrowser();

/** The visible rows of the first terminal, with the renderer's non-breaking spaces as blanks. */
const screenText = (page) =>
  page.$eval('.xterm-rows', (rows) => [...rows.children].map((r) => r.textContent.replace(/\u00a0/g, ' ')).join('\n'));

async function waitForScreen(page, pattern) {
  await page.waitForFunction(
    (source) => {
      const rows = document.querySelector('.xterm-rows');
      return rows !== null && new RegExp(source).test(rows.textContent.replace(/\u00a0/g, ' '));
    },
    pattern.source,
    { timeout: 15000 },
  );
}

test('a pane runs the simulated shell: prompt, help, and flood 20000 drawn to its last line', async () => {
  const { page, errors } = await openPage(served.browser.context, served.server.url);
  await waitForScreen(page, /PS preview> /);
  assert.match(await screenText(page), /塔维模拟终端/);

  await page.click('.xterm');
  await page.keyboard.type('help');
  await page.keyboard.press('Enter');
  await waitForScreen(page, /flood \[n\] +输出 n 行日志（默认 2000）/);
  const help = await screenText(page);
  assert.match(help, /塔维模拟 shell —— 可在纯浏览器里验证渲染与布局/);
  assert.match(help, /exit +退出当前 shell/);

  await page.keyboard.type('flood 20000');
  await page.keyboard.press('Enter');
  await waitForScreen(page, /完成：共 20000 行/);
  const end = await screenText(page);
  assert.match(end, /\[ 20000\] 日志行 log line/);
  assert.match(end, /完成：共 20000 行\s*\n\s*PS preview> /);

  assert.deepEqual(errors, []);
  await page.close();
});
