// The real program under Xvfb when the web view's content process dies: the host ends the lost
// page's shells and loads the page again, which starts a working shell afresh; when the process
// keeps dying, the host gives up with a message and a failure status, leaving no shell behind.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { childProcesses, processRunning, startHost } from './host-app.mjs';
import { appConfig, probePrelude } from './lib/app-probe.mjs';

// Runs in every page the window loads: reports the pane's shell once it shows its prompt, then
// the moment a typed command's output appears on the screen.
const script = `${probePrelude}
(async () => {
  const [id] = await probe.ready(1);
  report({ step: 'ready', pid: window.__tarnwick.app.ctrl.store.state.paneRuntime.get(id).pid });
  const screen = () => {
    const buffer = probe.term(id).buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i)?.translateToString(true) ?? '');
    return lines.join('\\n');
  };
  while (!/^answer=42$/m.test(screen())) await probe.sleep(50);
  report({ step: 'answered' });
})();
`;

let scratch;
before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-page-lost-'));
});
after(async () => {
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

/** The ids of the live children of `pid` whose name starts with `prefix`. */
async function childrenOf(pid, prefix) {
  return (await childProcesses(pid)).filter((p) => p.name.startsWith(prefix)).map((p) => p.pid);
}

/** Kills the web view's content process of this host, and no other program's. */
async function killPageProcess(host) {
  const [page, ...others] = await childrenOf(host.pid, 'WebKitWebProces');
  assert.ok(page !== undefined && others.length === 0, 'the host runs one page process');
  process.kill(page, 'SIGKILL');
}

async function startWithOnePane() {
  return startHost({ script, configFile: appConfig({ panes: 1, cwd: scratch }) });
}

test('a killed page process: its shell ends and the page is back with a working shell', async (t) => {
  const host = await startWithOnePane();
  try {
    const first = await host.next((r) => r.step === 'ready', 30000);
    assert.deepEqual(await childrenOf(host.pid, 'bash'), [first.pid]);

    await killPageProcess(host);
    const killedAt = Date.now();
    const second = await host.next((r) => r.step === 'ready', 30000);
    t.diagnostic(`a shell prompt was back ${Date.now() - killedAt} ms after the kill`);
    assert.notEqual(second.pid, first.pid);
    assert.equal(await processRunning(first.pid), false, "the lost page's shell ended");
    assert.deepEqual(await childrenOf(host.pid, 'bash'), [second.pid]);
    assert.ok(host.log.some((line) => line.includes("the page's web process crashed: loading the page again")));

    // Keys typed into the window reach the new page's shell, and its output reaches the screen.
    const id = await host.windowId();
    await host.x('xdotool', ['windowfocus', '--sync', id]);
    await host.x('xdotool', ['mousemove', '--window', id, '600', '300', 'click', '1']);
    await host.x('xdotool', ['type', '--delay', '5', 'echo answer=$((6*7))']);
    await host.x('xdotool', ['key', 'Return']);
    await host.next((r) => r.step === 'answered', 20000);

    await host.close();
    assert.deepEqual(await host.exited, { code: 0, signal: null });
  } finally {
    await host.stop();
  }
});

test('a page process that keeps dying: the host gives up with a message and a failure status', async () => {
  const host = await startWithOnePane();
  try {
    const shells = [];
    for (let i = 0; i < 3; i++) {
      shells.push((await host.next((r) => r.step === 'ready', 30000)).pid);
      await killPageProcess(host);
    }
    const gaveUp = new Promise((resolve) => {
      setTimeout(() => resolve('still running 20 s after the third kill'), 20000).unref();
    });
    assert.deepEqual(await Promise.race([host.exited, gaveUp]), { code: 1, signal: null });
    assert.ok(
      host.log.some((line) =>
        line.includes("the page's web process crashed (it has ended 3 times within 30 s): giving up"),
      ),
      host.log.join('\n'),
    );
    for (const pid of shells) assert.equal(await processRunning(pid), false, `shell ${pid} still runs`);
  } finally {
    await host.stop();
  }
});
