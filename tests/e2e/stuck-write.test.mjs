// The real program under Xvfb: a 1 MiB paste into a pane whose program does not read its input
// (`sleep 600`) holds up neither the window nor another pane. The page keeps getting answers and
// the other shell's output; killing the stuck session answers the paste with the write's error.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { webviewModulePaths, startHost } from './host-app.mjs';

const pageScript = (modules) => `
window.addEventListener('load', async () => { try {
  const core = await import(new URL(${JSON.stringify(modules.core)}, location.href).href);
  const events = await import(new URL(${JSON.stringify(modules.event)}, location.href).href);
  let output = '';
  let answered = () => {};
  const otherAnswers = new Promise((resolve) => { answered = resolve; });
  await events.listen('pty:output', (e) => {
    if (e.payload.id === 'other') output += atob(e.payload.data);
    if (output.includes('other=42')) answered();
  });
  await core.invoke('pty_spawn', { options: { id: 'stuck', shell: '/bin/sh', args: ['-c', 'exec sleep 600'] } });
  await core.invoke('pty_spawn', { options: { id: 'other', shell: '/bin/sh' } });

  const paste = 'a pasted line that nothing reads, sixty-four bytes long ......\\n'.repeat(16384);
  let pasted = null;
  const pasting = core.invoke('pty_write', { id: 'stuck', data: paste }).then(
    (ok) => { pasted = { ok: ok ?? null }; },
    (err) => { pasted = { err: String(err) }; },
  );

  // While the paste waits: ten round trips through the host, and a command in the other pane.
  const counts = [];
  for (let i = 0; i < 10; i++) counts.push(await core.invoke('pty_count', {}));
  await core.invoke('pty_write', { id: 'other', data: 'echo other=$((6*7))\\n' });
  await otherAnswers;
  const pendingMeanwhile = pasted === null;

  await core.invoke('pty_kill', { id: 'stuck' });
  await pasting;
  report({ step: 'done', counts, otherAnswered: output.includes('other=42'), pendingMeanwhile, pasted });
} catch (error) { report({ step: 'done', error: String(error) }); } });
`;

let host;
let done;
before(async () => {
  host = await startHost({ script: pageScript(await webviewModulePaths()) });
  done = await host.next((r) => r.step === 'done', 60000);
  assert.equal(done.error, undefined, done.error);
});
after(async () => {
  await host?.stop();
});

test('a paste the program does not read leaves the host answering and the other pane running', () => {
  assert.equal(done.counts.length, 10);
  assert.ok(done.counts.every((n) => n >= 2), JSON.stringify(done.counts));
  assert.equal(done.otherAnswered, true);
  assert.equal(done.pendingMeanwhile, true, 'the paste is answered only once the terminal took it or failed');
});

test('killing the stuck session answers the paste with the write error', () => {
  assert.match(done.pasted.err ?? '', /^写入 PTY 失败: /, JSON.stringify(done.pasted));
});
