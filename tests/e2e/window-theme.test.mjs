// The "system" theme in the real program under Xvfb: it follows the desktop's light or dark
// preference, from the settings portal where one runs (a stand-in for it on a private session bus,
// changed while the program runs) and from the GTK theme otherwise, while the window's frame keeps
// its dark theme (the theme variant the window manager draws it by).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, test } from 'node:test';

import { snapshotsOf, startHost } from './host-app.mjs';
import { appConfig } from './lib/app-probe.mjs';
import { buildDir } from './lib/paths.mjs';

// The page's theme, the engine's preference and the first terminal's background, on every change.
const observer = `
let last = '';
setInterval(() => {
  const handle = window.__tarnwick;
  const pool = handle?.ready() ? handle.app.ctrl.pool : null;
  const id = handle?.ready() ? handle.app.ctrl.store.state.focusedPaneId : null;
  const term = id ? pool.get(id) : null;
  const snapshot = term
    ? { ready: true, theme: document.documentElement.dataset.theme, dark: matchMedia('(prefers-color-scheme: dark)').matches, background: term.options.theme?.background }
    : { ready: false };
  const text = JSON.stringify(snapshot);
  if (text !== last) {
    last = text;
    report(snapshot);
  }
}, 50);
`;

const DARK_BACKGROUND = '#1a1b20';
const LIGHT_BACKGROUND = '#f4f3ee';
const config = appConfig({ settings: { theme: 'system' } });

const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

/** Starts a process and resolves once it has printed a line that `ready` accepts; gives the process and that line. */
async function startPrinting(command, args, env, ready) {
  const child = spawn(command, args, { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  cleanups.push(async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await new Promise((resolve) => child.once('exit', resolve));
    }
  });
  const lines = readline.createInterface({ input: child.stdout });
  const line = await new Promise((resolve, reject) => {
    lines.on('line', (text) => ready(text) && resolve(text));
    child.once('exit', (code) => reject(new Error(`${command} exited with ${code}: ${errors}`)));
  });
  return { child, line, lines };
}

/**
 * A session bus of its own (nothing started on demand) with the stand-in portal on it, at
 * `scheme`, serving the interface's `version`.
 */
async function desktopBus(scheme, version = 2) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-bus-'));
  cleanups.push(() => rm(dir, { recursive: true, force: true }));
  await writeFile(
    path.join(dir, 'bus.conf'),
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${path.join(dir, 'bus')}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const bus = await startPrinting('dbus-daemon', [`--config-file=${path.join(dir, 'bus.conf')}`, '--nofork', '--print-address=1'], process.env, () => true);
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.line.trim() };
  const portal = await startPrinting(path.join(buildDir, 'test-tools', 'fake-settings-portal'), [String(scheme), String(version)], env, (l) => l === 'ready');
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: env.DBUS_SESSION_BUS_ADDRESS },
    /** Sets the portal's colour scheme and waits until it has announced the change. */
    async set(next) {
      const announced = new Promise((resolve) => portal.lines.on('line', (l) => l === `set ${next}` && resolve()));
      portal.child.stdin.write(`${next}\n`);
      await announced;
    },
  };
}

async function startApp(options) {
  const host = await startHost({ script: observer, configFile: config, ...options });
  cleanups.push(() => host.stop());
  return { host, view: snapshotsOf(host) };
}

/** The window's theme variant, as the window manager reads it to draw the frame. */
async function frameVariant(host) {
  const out = await host.x('xprop', ['-id', await host.windowId(), '_GTK_THEME_VARIANT']);
  return /= "(.*)"/.exec(out)?.[1] ?? null;
}

const shows = (scheme) => (s) =>
  s.theme === scheme && s.dark === (scheme === 'dark') && s.background === (scheme === 'dark' ? DARK_BACKGROUND : LIGHT_BACKGROUND);

test('with a settings portal, "system" takes its colour scheme at the start and on every change, the frame staying dark', async () => {
  const desktop = await desktopBus(0);
  const { host, view } = await startApp({ env: desktop.env });
  // No preference, and GTK's default theme is light.
  await view.until(shows('light'), 'the light theme without a preference');
  assert.equal(await frameVariant(host), 'dark');
  await desktop.set(1);
  await view.until(shows('dark'), 'the dark theme once the desktop prefers dark');
  await desktop.set(2);
  await view.until(shows('light'), 'the light theme once the desktop prefers light');
  assert.equal(await frameVariant(host), 'dark');
});

test('a portal of the first version, without ReadOne, is read by Read', async () => {
  const desktop = await desktopBus(1, 1);
  const { view } = await startApp({ env: desktop.env });
  await view.until(shows('dark'), 'the dark theme the portal prefers');
});

test('without a portal, "system" takes the variant of the GTK theme', async () => {
  // A session bus address where none listens: no portal answers, whatever the machine runs.
  const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-nobus-'));
  cleanups.push(() => rm(dir, { recursive: true, force: true }));
  const { view } = await startApp({
    env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(dir, 'bus')}` },
    configFiles: { 'gtk-3.0/settings.ini': '[Settings]\ngtk-theme-name=Adwaita-dark\n' },
  });
  await view.until(shows('dark'), 'the dark theme under a dark GTK theme');
});
