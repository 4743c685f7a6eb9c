// Start-up of the real program: under Xvfb the window takes the stored size and maximized state,
// a damaged configuration file gives the default size and is copied aside; without a display the
// program stops with a message naming the failure.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { startHost } from './host-app.mjs';
import { buildDir } from './lib/paths.mjs';

async function windowOf(configFile) {
  const host = await startHost({ configFile });
  try {
    const id = await host.windowId();
    const geometry = await host.x('xdotool', ['getwindowgeometry', id]);
    const state = await host.x('xprop', ['-id', id, '_NET_WM_STATE']);
    const files = await readdir(host.configDir);
    await host.close();
    return { geometry, state, files, exited: await host.exited };
  } finally {
    await host.stop();
  }
}

test('the stored size is applied, then the window is maximized', async () => {
  const stored = { schemaVersion: 1, window: { width: 900, height: 600, maximized: true } };
  const { geometry, state, files, exited } = await windowOf(JSON.stringify(stored));
  assert.match(geometry, /Geometry: 900x600/);
  assert.match(geometry, /Position: 250,150/); // centred at that size
  assert.match(state, /_NET_WM_STATE_MAXIMIZED_VERT/);
  assert.match(state, /_NET_WM_STATE_MAXIMIZED_HORZ/);
  assert.deepEqual(files, ['tarnwick.json']); // the hook writes nothing
  assert.deepEqual(exited, { code: 0, signal: null });
});

test('a damaged file gives the default size and is copied aside', async () => {
  const { geometry, state, files } = await windowOf('{"window": {"width": 900,');
  assert.match(geometry, /Geometry: 1180x780/);
  assert.doesNotMatch(state, /MAXIMIZED/);
  assert.equal(files.length, 2);
  assert.ok(files.some((name) => /^tarnwick\.corrupt-\d{8}T\d{6}\.json$/.test(name)), files.join(' '));
});

test('without a display the application cannot be built and the process stops at once', async () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(path.join(buildDir, 'tarnwick'), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = await new Promise((resolve) => child.once('exit', (code, sig) => resolve({ code, signal: sig })));
  assert.deepEqual(exited, { code: 1, signal: null });
  assert.match(stderr, /error while running the application: cannot open the display/);
});
