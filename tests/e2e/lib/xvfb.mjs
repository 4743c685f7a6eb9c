// A private virtual X display for tests of the real program, with a window manager when asked.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

/** Resolves once `child` has written a line, rejects when it exits before that. */
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.once('exit', (code) => reject(new Error(`${what} exited with ${code}`)));
  });
}

function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

/**
 * Starts Xvfb on a free display and, with `windowManager`, openbox on it (its own default keys:
 * Alt+F4 closes the focused window), with a home of its own; resolves to { display, env, close }
 * once both are ready.
 */
export async function startXvfb({ width = 1400, height = 900, windowManager = false } = {}) {
  const server = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const display = `:${await firstLine(server, 'Xvfb')}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  let manager = null;
  let managerHome = null;
  if (windowManager) {
    managerHome = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-wm-'));
    // Its start-up command runs once it manages the screen.
    const home = { HOME: managerHome, XDG_CONFIG_HOME: path.join(managerHome, 'config') };
    manager = spawn('openbox', ['--sm-disable', '--startup', 'echo managing'], {
      env: { ...env, ...home, XDG_CACHE_HOME: path.join(managerHome, 'cache') },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    await firstLine(manager, 'openbox');
  }
  return {
    display,
    env,
    close: async () => {
      if (manager) await stop(manager);
      await stop(server);
      if (managerHome) await rm(managerHome, { recursive: true, force: true });
    },
  };
}
