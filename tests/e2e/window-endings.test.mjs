// The window goes, and a change made just before stays: a new tab opened and, at once, Alt+F4
// under a window manager, the window's X window destroyed (`xdotool windowclose`), or one of a
// logout's signals. The page's debounced save is still pending then; the tab must be in the file,
// and there after a restart. A signal also ends the program as a window close does (every job on
// its terminals ended) and then by that signal.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { poll, processRunning, startHost } from './host-app.mjs';
import { appConfig, probePrelude } from './lib/app-probe.mjs';

// Reports the number of tabs of the active workspace at every change of the Store, and once a
// pane's shell is at its prompt.
const observer = `${probePrelude}
window.addEventListener('load', async () => {
  await probe.ready(1);
  const { store } = window.__tarnwick.app.ctrl;
  const tabs = () => store.ws?.tabs.length ?? 0;
  let last = -1;
  const tell = () => {
    if (tabs() !== last) report({ step: 'tabs', tabs: (last = tabs()) });
  };
  store.subscribe(tell);
  tell();
});
`;

const savedTabs = async (host) => {
  const config = JSON.parse(await readFile(path.join(host.configDir, 'tarnwick.json'), 'utf8'));
  return config.workspaces.find((w) => w.id === config.activeWorkspaceId)?.tabs.length ?? 0;
};

/**
 * Starts the program in `work`, runs `prepare(host)` when given, opens a new tab and at once ends
 * the program with `close(host, windowId)`; gives the exit, the tabs saved and the program's
 * configuration text, and stops it.
 */
async function changeAndEnd(close, { windowManager = false, work = '/tmp', prepare } = {}) {
  const host = await startHost({ script: observer, configFile: appConfig({ cwd: work }), windowManager });
  try {
    await host.step('tabs');
    const window = await host.windowId();
    await host.x('xdotool', ['windowfocus', '--sync', window]);
    if (prepare) await prepare(host);
    await host.x('xdotool', ['key', 'ctrl+shift+t']);
    assert.equal((await host.step('tabs')).tabs, 2);
    await close(host, window);
    const exited = await host.exited;
    const saved = await readFile(path.join(host.configDir, 'tarnwick.json'), 'utf8');
    return { exited, saved, tabs: tabsOf(saved) };
  } finally {
    await host.stop();
  }
}

const tabsOf = (text) => {
  const config = JSON.parse(text);
  return config.workspaces.find((w) => w.id === config.activeWorkspaceId)?.tabs.length ?? 0;
};

test('a new tab and at once Alt+F4 under a window manager: the tab is there after a restart', async () => {
  const { exited, saved, tabs } = await changeAndEnd((host) => host.x('xdotool', ['key', 'alt+F4']), {
    windowManager: true,
  });
  assert.deepEqual(exited, { code: 0, signal: null });
  assert.equal(tabs, 2);
  const again = await startHost({ script: observer, configFile: saved });
  try {
    assert.equal((await again.step('tabs')).tabs, 2);
  } finally {
    await again.stop();
  }
});

test('a new tab and at once the window destroyed from outside: the tab is saved', async () => {
  const { exited, tabs } = await changeAndEnd((host, window) => host.x('xdotool', ['windowclose', window]), {
    windowManager: true,
  });
  assert.deepEqual(exited, { code: 0, signal: null });
  assert.equal(tabs, 2);
});

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} ends the program as a window close does, the new tab saved, and then by ${signal}`, async () => {
    const work = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-endings-'));
    let job = 0;
    try {
      const { exited, tabs } = await changeAndEnd((host) => process.kill(host.pid, signal), {
        work,
        // A job that outlives its terminal's hang-up: only ending the session as a closed pane
        // ends it ends this one.
        prepare: async (host) => {
          await host.typeLine("(trap '' HUP; echo $BASHPID > job; exec sleep 1006) &");
          const written = () =>
            readFile(path.join(work, 'job'), 'utf8').then((text) => text.endsWith('\n') && Number(text), () => 0);
          job = await poll(written, 'the job');
        },
      });
      const jobRuns = await processRunning(job);
      assert.deepEqual({ exited, tabs, jobRuns }, { exited: { code: null, signal }, tabs: 2, jobRuns: false });
    } finally {
      if (job && (await processRunning(job))) process.kill(job, 'SIGKILL');
      await rm(work, { recursive: true, force: true });
    }
  });
}

test('a page that does not answer holds the close up only for a while', async () => {
  // The page hangs as it is told that it is going: the window goes all the same.
  const hangs = `${observer}
window.addEventListener('pagehide', () => {
  for (;;) {}
});
`;
  const host = await startHost({ script: hangs, configFile: appConfig() });
  try {
    await host.step('tabs');
    await host.close();
    let timer;
    const gaveUp = new Promise((resolve) => {
      timer = setTimeout(() => resolve('still running 20 s after the close'), 20000);
    });
    assert.deepEqual(await Promise.race([host.exited, gaveUp]), { code: 0, signal: null });
    clearTimeout(timer);
  } finally {
    await host.stop();
  }
});
