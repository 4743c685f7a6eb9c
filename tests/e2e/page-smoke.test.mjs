// The built page loads in headless Chromium without errors.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, servedBrowser } from './lib/browser.mjs';

const served = servedBrowser();

test('the built page loads without console errors', async () => {
  const { page, errors } = await openPage(served.browser.context, served.server.url);
  await page.waitForLoadState('load');
  assert.equal(await page.title(), '塔维 Tarnwick');
  assert.deepEqual(errors, []);
  await page.close();
});
