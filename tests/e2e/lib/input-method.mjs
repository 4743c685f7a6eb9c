// A real input method for the real program: fcitx5 with one input method, in a D-Bus session
// bus of its own, on the program's display, its configuration under a folder of the test's.
// The program reaches it through fcitx5's GTK module (GTK_IM_MODULE=fcitx).
import { execFile, spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { poll } from '../host-app.mjs';

const run = promisify(execFile);

/**
 * Starts a session bus whose services (the accessibility bus it may start) keep their files under
 * `dir`; resolves to its address and the function that ends it.
 */
async function startSessionBus(dir, runtime) {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: runtime, XDG_CACHE_HOME: path.join(dir, 'cache') },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    bus.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    bus.once('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  return { address, stop: () => bus.kill('SIGTERM') };
}

/**
 * Starts fcitx5 with `inputMethod` (its name, "pinyin") under `dir`, off until its trigger key
 * (Ctrl+Space) turns it on, for the display of `displayEnv`. Resolves to the environment the
 * program needs to reach it and `stop()`, once fcitx5 serves on the bus.
 */
export async function startInputMethod(displayEnv, dir, inputMethod) {
  const config = path.join(dir, 'fcitx-config');
  const runtime = path.join(dir, 'runtime');
  await mkdir(path.join(config, 'fcitx5'), { recursive: true });
  await mkdir(runtime, { recursive: true, mode: 0o700 });
  await writeFile(
    path.join(config, 'fcitx5', 'profile'),
    [
      '[Groups/0]',
      'Name=Default',
      'Default Layout=us',
      `DefaultIM=${inputMethod}`,
      '[Groups/0/Items/0]',
      'Name=keyboard-us',
      'Layout=',
      '[Groups/0/Items/1]',
      `Name=${inputMethod}`,
      'Layout=',
      '[GroupOrder]',
      '0=Default',
      '',
    ].join('\n'),
  );
  const bus = await startSessionBus(dir, runtime);
  // No accessibility bridge: the program would start the accessibility bus on this one.
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address, XDG_RUNTIME_DIR: runtime, GTK_IM_MODULE: 'fcitx', NO_AT_BRIDGE: '1' };
  const daemon = spawn('fcitx5', [], {
    env: { ...displayEnv, ...env, HOME: dir, XDG_CONFIG_HOME: config },
    stdio: 'ignore',
  });
  const exited = new Promise((resolve) => daemon.once('exit', resolve));
  const stop = async () => {
    if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill('SIGTERM');
    await exited;
    bus.stop();
  };
  const served = async () => {
    const { stdout } = await run(
      'dbus-send',
      ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.fcitx.Fcitx5'],
      { env: { ...displayEnv, ...env } },
    ).catch(() => ({ stdout: '' }));
    return stdout.includes('boolean true');
  };
  try {
    await poll(served, 'fcitx5 on its bus', 30000);
  } catch (error) {
    await stop();
    throw error;
  }
  return { env, stop };
}
