// The built page loads in headless Chromium without errors.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openPage, serveDist } from './lib/browser.mjs';

let server;
let browser;
before(async () => {
  server = await serveDist();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('the built page loads without console errors', async () => {
  const { page, errors } = await openPage(browser.context, server.url);
  await page.waitForLoadState('load');
  assert.equal(await page.title(), '塔维 Tarnwick');
  assert.deepEqual(errors, []);
  await page.close();
});
