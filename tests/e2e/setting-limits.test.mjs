// The page's limits of the numeric settings are the host's: each setting saved through the real
// host (tarnwick-host-cli) just past either of the page's bounds comes back at that bound.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { buildDir, requireWeb, webDir } from './lib/paths.mjs';

const { build } = requireWeb('esbuild');

/** The page's configuration model, web/src/model/config.ts, bundled to run here. */
async function pageConfigModel() {
  const bundle = await build({
    entryPoints: [path.join(webDir, 'src/model/config.ts')],
    bundle: true,
    format: 'esm',
    write: false,
    define: { __TARNWICK_HOMEPAGE__: '""', __TARNWICK_VERSION__: '""', __TARNWICK_PUBLISHER__: '""' },
    logLevel: 'warning',
  });
  return import(`data:text/javascript;base64,${Buffer.from(bundle.outputFiles[0].text).toString('base64')}`);
}

/** Runs the requests through the host, one process with its own configuration folder; its replies in order. */
async function hostReplies(requests) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-limits-'));
  try {
    const child = spawn(path.join(buildDir, 'tarnwick-host-cli'), [], {
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: home },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.stdin.end(requests.map((r) => JSON.stringify(r) + '\n').join(''));
    assert.equal(await exited, 0);
    return out
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => JSON.parse(line));
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}

test('the host clamps every numeric setting to the bounds the page keeps it in', async () => {
  const { SETTING_LIMITS, defaultConfig } = await pageConfigModel();
  const cases = Object.entries(SETTING_LIMITS).flatMap(([key, { min, max }]) => [
    { key, sent: min - 1, bound: min },
    { key, sent: max + 1, bound: max },
  ]);
  const requests = cases.flatMap(({ key, sent }) => {
    const config = defaultConfig();
    return [
      { cmd: 'config_save', args: { config: { ...config, settings: { ...config.settings, [key]: sent } } } },
      { cmd: 'config_load', args: {} },
    ];
  });
  const replies = await hostReplies(requests);
  assert.equal(replies.length, requests.length);
  cases.forEach(({ key, sent, bound }, i) => {
    const [saved, loaded] = replies.slice(2 * i, 2 * i + 2);
    const what = `${key} saved as ${sent}`;
    if (bound === 0 && sent < 0) {
      // A count: the host's reader takes nothing below 0, so 0 is its bound too.
      assert.match(saved.err ?? '', /expected u32/, what);
      return;
    }
    assert.equal(saved.err, undefined, what);
    assert.equal(loaded.ok.config.settings[key], bound, what);
  });
});
