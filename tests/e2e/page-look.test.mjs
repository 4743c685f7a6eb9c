// The stylesheet in headless Chromium: the built page with a still life of the interface built by
// the real element factory, icons, catalogue and theme code (tests/e2e/fixtures/skeleton.mjs).
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, openPage, serveDist, transitionsDone } from './lib/browser.mjs';
import { outputDir, repoDir, requireWeb, webDir } from './lib/paths.mjs';

const esbuild = requireWeb('esbuild');

let server;
let browser;
let fixture;

before(async () => {
  const product = JSON.parse(await readFile(path.join(repoDir, 'tarnwick.conf.json'), 'utf8'));
  const bundle = await esbuild.build({
    entryPoints: [path.join(repoDir, 'tests', 'e2e', 'fixtures', 'skeleton.mjs')],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2022',
    nodePaths: [path.join(webDir, 'node_modules')],
    logLevel: 'warning',
    define: {
      __TARNWICK_VERSION__: JSON.stringify(product.version),
      __TARNWICK_HOMEPAGE__: JSON.stringify(product.homepage),
      __TARNWICK_PUBLISHER__: JSON.stringify(product.publisher),
    },
  });
  fixture = bundle.outputFiles[0].text;
  await mkdir(outputDir, { recursive: true });
  server = await serveDist();
  browser = await launchBrowser();
  // The still life stands in for the interface, so the page's own script must not start the real
  // one underneath it: its main script is answered with an empty module.
  await browser.context.route(/\/assets\/main-[^/]*\.js$/, (route) =>
    route.fulfill({ status: 200, contentType: 'text/javascript; charset=utf-8', body: '' }),
  );
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/** The built page with the still life in place; `motion: false` makes every transition 1 ms. */
async function openSkeleton({ motion = true, viewport } = {}) {
  const opened = await openPage(browser.context, server.url);
  const { page } = opened;
  if (viewport) await page.setViewportSize(viewport);
  if (!motion) await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.waitForLoadState('load');
  await page.addScriptTag({ content: fixture });
  await page.waitForSelector('.term-mount .xterm-rows');
  return opened;
}

const rect = (page, selector) =>
  page.$eval(selector, (node) => {
    const r = node.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });

/** The class of the nearest listed ancestor of whatever is drawn at the middle of `selector`. */
const topmostAt = (page, selector, candidates) =>
  page.$eval(
    selector,
    (node, names) => {
      const r = node.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return names.find((name) => hit?.closest(`.${name}`)) ?? hit?.className ?? null;
    },
    candidates,
  );

/** Polls `probe` until it gives `expected` (transitions end a frame or two after a change). */
async function eventually(probe, expected, message) {
  let value;
  for (const started = Date.now(); Date.now() - started < 20000; await new Promise((r) => setTimeout(r, 15))) {
    value = await probe();
    if (JSON.stringify(value) === JSON.stringify(expected)) return;
  }
  assert.deepEqual(value, expected, message);
}

const shot = (page, name) => page.screenshot({ path: path.join(outputDir, `page-look-${name}.png`) });

test('the skeleton renders in both themes without console errors', async () => {
  const { page, errors } = await openSkeleton();
  const colours = { 'tarn-dark': ['rgb(19, 20, 24)', 'rgb(26, 27, 32)'], 'tarn-light': ['rgb(222, 220, 213)', 'rgb(244, 243, 238)'] };
  for (const [theme, [voidColour, surface]] of Object.entries(colours)) {
    const scheme = await page.evaluate((id) => window.__look.theme(id), theme);
    await page.waitForSelector('.term-mount .xterm-rows > div');
    await transitionsDone(page); // entry animations and the theme's fade end before the picture
    assert.equal(await page.$eval('html', (n) => n.dataset.theme), scheme);
    assert.equal(await page.$eval('body', (n) => getComputedStyle(n).backgroundColor), voidColour);
    assert.equal(await page.$eval('.pane', (n) => getComputedStyle(n).backgroundColor), surface);
    // The terminal's viewport is transparent, so the pane's surface is what shows behind the text.
    assert.equal(
      await page.$eval('.term-mount .xterm-scrollable-element', (n) => getComputedStyle(n).backgroundColor),
      'rgba(0, 0, 0, 0)',
    );
    await shot(page, theme);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('the frame keeps its geometry: title bar on top, sidebar collapse, terminal padding, motion', async () => {
  const { page, errors } = await openSkeleton({ motion: false });
  const titlebar = await rect(page, '.titlebar');
  const body = await rect(page, '.shell-body');
  assert.deepEqual([titlebar.top, titlebar.height, body.top], [0, 40, 40]);

  const sidebarAndStage = async () => [(await rect(page, '.sidebar')).width, (await rect(page, '.stage')).left];
  assert.deepEqual(await sidebarAndStage(), [218, 218]);
  await page.evaluate(() => window.__look.sidebar(false));
  await eventually(sidebarAndStage, [0, 0]);
  assert.equal(await page.$eval('.sidebar', (n) => getComputedStyle(n).pointerEvents), 'none');
  await page.evaluate(() => window.__look.sidebar(true));
  await eventually(sidebarAndStage, [218, 218]);

  const padding = () => page.$eval('[data-term-mount="pane-a"]', (n) => getComputedStyle(n).paddingTop);
  assert.equal(await padding(), '8px');
  await page.evaluate(() => document.documentElement.style.setProperty('--term-padding', '14px'));
  // Reduced motion still animates every property for 1 ms, so the new padding shows a moment later.
  await eventually(padding, '14px');

  // Ratios: the first child of the 0.55 split takes 55% of the room beside the splitter.
  const stage = await rect(page, '.stage');
  const first = await rect(page, '.split-h > .split-child');
  assert.ok(Math.abs(first.width - (stage.width - 5) * 0.55) < 1, `${first.width} of ${stage.width}`);

  // An exited pane's overlay covers its body below the header; a live pane shows none.
  const overlay = await rect(page, '[data-pane-id="pane-c"] .pane-overlay');
  const paneC = await rect(page, '[data-pane-id="pane-c"]');
  assert.equal(overlay.top - paneC.top, 27); // the 1px border and the 26px header
  assert.equal(await page.$eval('[data-pane-id="pane-b"] .pane-overlay', (n) => getComputedStyle(n).display), 'none');

  const durations = await page.$$eval('.sidebar, .ws-mark, .splash, .btn, .toast', (nodes) =>
    nodes.flatMap((n) => [getComputedStyle(n).transitionDuration, getComputedStyle(n).animationDuration]),
  );
  assert.ok(durations.every((d) => d.split(', ').every((x) => x === '0.001s')), durations.join(' '));
  assert.deepEqual(errors, []);
  await page.close();
});

test('floating layers stack: settings over the frame, dialogs and toasts over settings, splash over all', async () => {
  const { page, errors } = await openSkeleton({ motion: false });
  const layers = ['splash', 'dialog', 'toast', 'settings', 'pane', 'sidebar'];
  assert.equal(await topmostAt(page, '.stage', layers), 'pane');

  await page.evaluate(() => window.__look.settings(true));
  await eventually(() => topmostAt(page, '.stage', layers), 'settings');
  assert.equal(await topmostAt(page, '.toast-info', layers), 'toast');

  await page.evaluate(() => window.__look.dialog(true));
  await eventually(() => topmostAt(page, '.dialog-actions .btn-danger', layers), 'dialog');
  await page.waitForTimeout(100);
  await shot(page, 'settings-dialog');

  await page.evaluate(() => window.__look.splash(true));
  assert.equal(await topmostAt(page, '.dialog', layers), 'splash');
  assert.equal(await topmostAt(page, '.toast-error', layers), 'splash');
  await page.evaluate(() => window.__look.splash(false));
  await eventually(() => topmostAt(page, '.dialog', layers), 'dialog');

  // With nothing shown in it, the overlay layer lets clicks through to the frame.
  await page.evaluate(() => {
    window.__look.dialog(false);
    window.__look.settings(false);
  });
  await eventually(() => topmostAt(page, '.stage', layers), 'pane');
  assert.deepEqual(errors, []);
  await page.close();
});

test('narrow windows shrink the sidebar and stack settings rows; right-to-left mirrors the rows', async () => {
  const { page, errors } = await openSkeleton({ motion: false, viewport: { width: 700, height: 600 } });
  assert.equal((await rect(page, '.sidebar')).width, 168);
  await page.evaluate(() => window.__look.settings(true));
  await eventually(() => topmostAt(page, '.stage', ['settings']), 'settings');
  const label = await rect(page, '.settings-row .settings-label');
  const control = await rect(page, '.settings-row .settings-control');
  const hint = await rect(page, '.settings-row .settings-hint');
  assert.ok(label.bottom <= control.top && control.bottom <= hint.top, JSON.stringify({ label, control, hint }));
  await page.evaluate(() => window.__look.settings(false));

  await page.setViewportSize({ width: 1280, height: 800 });
  assert.equal(await page.evaluate(() => window.__look.locale('ar')), 'ar');
  assert.equal(await page.$eval('html', (n) => n.dir), 'rtl');
  const sidebar = await rect(page, '.sidebar');
  const stage = await rect(page, '.stage');
  assert.ok(sidebar.left > stage.left, 'the sidebar moves to the right');
  const tabs = await page.$$eval('.tab', (nodes) => nodes.map((n) => n.getBoundingClientRect().right));
  assert.ok(tabs[0] > tabs[1], 'tabs run from the right');
  await page.waitForTimeout(50);
  await shot(page, 'rtl');
  assert.deepEqual(errors, []);
  await page.close();
});
