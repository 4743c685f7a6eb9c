// The real program under Xvfb: its window on the embedded page, the bridge and its invoke key, the
// security policy, the web-view layer's events and plug-ins, and the end of the process when the
// window is closed.
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { processRunning, webviewModulePaths, startHost } from './host-app.mjs';
import { outputDir } from './lib/paths.mjs';

const HOMEPAGE = JSON.parse(await readFile(new URL('../../tarnwick.conf.json', import.meta.url), 'utf8')).homepage;

// Runs in the page after the bridge; each step reports what it saw.
const pageScript = (modules, pickDir, oddDir) => `
window.addEventListener('load', async () => { try {
  const core = await import(new URL(${JSON.stringify(modules.core)}, location.href).href);
  const events = await import(new URL(${JSON.stringify(modules.event)}, location.href).href);
  const clipboard = await import(new URL(${JSON.stringify(modules.clipboard)}, location.href).href);
  const opener = await import(new URL(${JSON.stringify(modules.opener)}, location.href).href);
  const settle = (promise) => promise.then((ok) => ({ ok: ok ?? null }), (err) => ({ err: String(err) }));

  report({ step: 'bridge', keys: Object.keys(window.__tarnwickBridge) });

  report({ step: 'unknown', result: await settle(core.invoke('nope', {})) });
  report({ step: 'unknown-plugin', result: await settle(core.invoke('clipboard.readHtml', {})) });
  report({ step: 'bad-args', result: await settle(core.invoke('clipboard.writeText', { text: 5 })) });

  // A call with another key than the process's own is refused.
  const forged = await window.webkit.messageHandlers.tarnwick.postMessage(
    JSON.stringify({ cmd: 'clipboard.readText', key: '0'.repeat(32), args: {} }));
  report({ step: 'forged', reply: JSON.parse(forged) });

  // Events: two subscriptions, delivered in order; ending one leaves the other.
  const seen = { a: [], b: [] };
  // Emitting resolves once the host has the event; delivery follows from the host's loop.
  let bReached = () => {};
  const bCount = (n) => new Promise((resolve) => { bReached = () => seen.b.length >= n && resolve(); bReached(); });
  const stopA = await events.listen('test:tick', (e) => seen.a.push(e.payload.n));
  await events.listen('test:tick', (e) => { seen.b.push(e.payload.n); bReached(); });
  const tricky = { text: 'q"b\\\\ \\u2028 \\u2029 end', n: -1 };
  let echoed = null;
  await events.listen('test:tricky', (e) => { echoed = e.payload; });
  await events.emit('test:tricky', tricky);
  await Promise.all(Array.from({ length: 50 }, (_, n) => events.emit('test:tick', { n })));
  await bCount(50);
  stopA();
  await events.emit('test:tick', { n: 50 });
  await bCount(51);
  report({ step: 'events', a: seen.a, b: seen.b, echoed, tricky });

  const text = '剪贴板 "quoted" \\\\ back';
  const wrote = await settle(clipboard.writeText(text));
  report({ step: 'clipboard', wrote, read: await settle(clipboard.readText()), text });

  report({
    step: 'opener',
    plain: await settle(opener.openUrl(${JSON.stringify(HOMEPAGE)})),
    slash: await settle(opener.openUrl(${JSON.stringify(HOMEPAGE + '/')})),
    other: await settle(opener.openUrl('https://elsewhere.example/')),
    prefixed: await settle(opener.openUrl(${JSON.stringify(HOMEPAGE + '.evil')})),
  });

  // A shell in a session: its output arrives as "pty:output" events in the page.
  const paneId = 'pane "q" \\\\ \\u2028 ' + Date.now();
  let output = '';
  let outputArrived = () => {};
  await events.listen('pty:output', (e) => {
    if (e.payload.id === paneId) output += atob(e.payload.data);
    outputArrived();
  });
  const outputHolds = (test) => new Promise((resolve) => { outputArrived = () => test() && resolve(); outputArrived(); });
  const countBefore = await settle(core.invoke('pty_count', {})); // the page's own panes run sessions too
  const spawned = await settle(core.invoke('pty_spawn', { options: { id: paneId, shell: '/bin/sh', cols: 100, rows: 30 } }));
  // The directory's name is not UTF-8, and neither is part of the output.
  const command = 'cd ${oddDir}? && echo "sum=$((40+2))"; stty size; printf "raw:\\\\377\\\\342\\\\200\\\\250.\\\\n"\\n';
  await settle(core.invoke('pty_write', { id: paneId, data: command }));
  await outputHolds(() => output.includes('sum=42') && output.includes('30 100') && output.includes('raw:\\xff'));
  // The shell is in the directory by now; its process may take a moment longer to show it.
  let processes;
  for (;;) {
    processes = await settle(core.invoke('pane_process_info', { ids: [paneId] }));
    if (processes.err || processes.ok?.[0]?.cwd?.startsWith(${JSON.stringify(oddDir)})) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  report({ step: 'session', paneId, spawned, output, processes, countBefore, count: await settle(core.invoke('pty_count', {})) });

  // An inline script is refused by the policy. One that is let through runs as it is inserted; the
  // refusal is reported to the page after that.
  const violation = new Promise((resolve) =>
    document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true }));
  const inline = document.createElement('script');
  inline.textContent = 'window.inlineRan = true;';
  document.head.appendChild(inline);
  const ran = window.inlineRan === true;
  report({ step: 'inline', ran, violation: ran ? null : await violation });

  // Navigation away from the application's origin is refused. Were it let through, the page would
  // be leaving before a frame, navigated twice after it through the same policy, had loaded both
  // documents: the frame's navigations are asked for later, and each then has a document to load.
  const before = location.href;
  const leaving = (e) => report({ step: 'ready', error: 'the page is leaving the application: ' + e.type });
  window.addEventListener('beforeunload', leaving);
  window.addEventListener('pagehide', leaving);
  const frame = document.createElement('iframe');
  const frameLoads = (module) => new Promise((resolve) => {
    frame.addEventListener('load', resolve, { once: true });
    frame.src = new URL(module, location.href).href;
  });
  const frameReady = frameLoads(${JSON.stringify(modules.core)});
  document.body.appendChild(frame);
  await frameReady;
  location.href = 'https://elsewhere.example/';
  await frameLoads(${JSON.stringify(modules.event)});
  await frameLoads(${JSON.stringify(modules.clipboard)});
  frame.remove();
  window.removeEventListener('beforeunload', leaving);
  window.removeEventListener('pagehide', leaving);
  report({ step: 'navigation', before, after: location.href });

  // After the zoom keys: the folder picker, then the native confirm and alert boxes.
  const dialogs = async () => {
    const dialog = await import(new URL(${JSON.stringify(modules.dialog)}, location.href).href);
    report({ step: 'picker-open' });
    const picked = await settle(dialog.open({ directory: true, multiple: false, defaultPath: ${JSON.stringify(pickDir)} }));
    report({ step: 'picked', picked });
    report({ step: 'confirm-open' });
    const first = confirm('继续?');
    report({ step: 'confirm-first', confirmed: first });
    const second = confirm('再来?');
    report({ step: 'confirm-second', confirmed: second });
    alert('完成');
    report({ step: 'alert-closed' });
  };
  // On the window in the capture phase, beside the page's own shortcut listener, which keeps the
  // font keys from going further.
  window.addEventListener('keydown', (e) => {
    report({ step: 'key', key: e.key, ctrl: e.ctrlKey, width: innerWidth });
    if (e.ctrlKey && e.key === '0') setTimeout(dialogs, 0);
  }, true);
  // The colour the page paints at the window's centre: the first element there, or an ancestor,
  // with a background of its own.
  let painted = null;
  for (let e = document.elementFromPoint(innerWidth / 2, innerHeight / 2); e && !painted; e = e.parentElement) {
    const colour = getComputedStyle(e).backgroundColor;
    if (colour !== 'transparent' && !(colour.startsWith('rgba(') && colour.endsWith(', 0)'))) painted = colour;
  }
  report({ step: 'ready', painted, title: document.title });
} catch (error) { report({ step: 'ready', error: String(error) }); } });
`;

let host;
let tools;
let ready;
before(async () => {
  tools = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-tools-'));
  // The desktop opener replaced by a script that records what it was given.
  await mkdir(path.join(tools, 'bin'));
  await mkdir(path.join(tools, 'pick'));
  await mkdir(Buffer.from(path.join(tools, 'd\xff'), 'latin1')); // a name that is not UTF-8
  await writeFile(path.join(tools, 'bin', 'xdg-open'), '#!/bin/sh\nprintf "%s\\n" "$@" >> "$TARNWICK_OPENED"\n');
  await chmod(path.join(tools, 'bin', 'xdg-open'), 0o755);
  host = await startHost({
    script: pageScript(await webviewModulePaths(), path.join(tools, 'pick'), path.join(tools, 'd')),
    env: {
      PATH: `${path.join(tools, 'bin')}:${process.env.PATH}`,
      TARNWICK_OPENED: path.join(tools, 'opened'),
      GSETTINGS_BACKEND: 'memory', // the file chooser keeps its settings; there is no session bus here
    },
  });
  ready = await host.next((r) => r.step === 'ready');
  assert.equal(ready.error, undefined, ready.error);
});
after(async () => {
  await host?.stop();
  await rm(tools, { recursive: true, force: true });
});

// Each step's report, taken once from the program's output and kept for every test that reads it.
const steps = new Map();
const step = async (name) => {
  if (!steps.has(name)) steps.set(name, await host.next((r) => r.step === name, 1000));
  return steps.get(name);
};

test('the window shows the embedded page: title, size, minimum size, screenshot', async () => {
  const id = await host.windowId();
  assert.equal((await host.x('xdotool', ['getwindowname', id])).trim(), '塔维 Tarnwick');
  const geometry = await host.x('xdotool', ['getwindowgeometry', id]);
  assert.match(geometry, /Position: 110,60/); // centred on the 1400 x 900 screen
  assert.match(geometry, /Geometry: 1180x780/);
  assert.match(await host.x('xprop', ['-id', id, 'WM_NORMAL_HINTS']), /minimum size: 640 by 360/);

  await mkdir(outputDir, { recursive: true });
  const shot = path.join(outputDir, 'host-window.png');
  await host.x('import', ['-window', 'root', shot]);
  // The embedded page is what fills the window: the screen shows the colour it paints there.
  assert.equal(ready.title, '塔维 Tarnwick');
  const pixel = await host.x('convert', [shot, '-format', '%[pixel:p{700,450}]', 'info:']);
  assert.equal(pixel.replace(/^srgb\((.*)\)$/, '$1'), ready.painted.replace(/^rgb\((.*)\)$/, '$1').replaceAll(' ', ''));
  assert.notEqual(pixel, 'srgb(255,255,255)');
  // The window takes the dark theme: the window manager draws its frame by this variant.
  assert.match(await host.x('xprop', ['-id', id, '_GTK_THEME_VARIANT']), /= "dark"$/m);
});

test('the bridge object exposes invoke, listen and emit and nothing that holds the key', async () => {
  const { keys } = await step('bridge');
  assert.deepEqual(keys, ['invoke', 'listen', 'emit']);
});

test('unknown commands, unknown plug-in operations and misshapen plug-in arguments are refused', async () => {
  assert.deepEqual((await step('unknown')).result, { err: 'command nope not found' });
  assert.deepEqual((await step('unknown-plugin')).result, { err: 'command clipboard.readHtml not found' });
  assert.deepEqual((await step('bad-args')).result, {
    err: 'invalid args `text` for command `clipboard.writeText`: expected a string',
  });
});

test('a call with a wrong invoke key is refused', async () => {
  assert.deepEqual((await step('forged')).reply, { err: 'the invoke key does not match: the call was refused' });
});

test('events arrive in order, survive awkward text, and end per subscription', async () => {
  const { a, b, echoed, tricky } = await step('events');
  const fifty = Array.from({ length: 50 }, (_, n) => n);
  assert.deepEqual(a, fifty);
  assert.deepEqual(b, [...fifty, 50]);
  assert.deepEqual(echoed, tricky);
});

test('the clipboard plug-in writes and reads text', async () => {
  const { wrote, read, text } = await step('clipboard');
  assert.deepEqual(wrote, { ok: null });
  assert.deepEqual(read, { ok: text });
});

test('the opener opens exactly the homepage, with and without its slash', async () => {
  const result = await step('opener');
  assert.deepEqual(result.plain, { ok: null });
  assert.deepEqual(result.slash, { ok: null });
  assert.match(result.other.err, /not allowed by the scope of opener\.open/);
  assert.match(result.prefixed.err, /not allowed by the scope of opener\.open/);
  // The opener runs the desktop's program and does not wait for it: the two lines come when they come.
  let opened = '';
  for (const deadline = Date.now() + 20000; opened.split('\n').length < 3 && Date.now() < deadline; ) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    opened = await readFile(path.join(tools, 'opened'), 'utf8').catch(() => '');
  }
  assert.deepEqual(opened.trim().split('\n').sort(), [HOMEPAGE, `${HOMEPAGE}/`]);
});

test('a page script starts a shell and receives its output as pty:output events', async () => {
  const { paneId, spawned, output, processes, countBefore, count } = await step('session');
  assert.equal(spawned.ok.id, paneId);
  assert.equal(spawned.ok.shell, '/bin/sh');
  assert.ok(Number.isInteger(spawned.ok.pid));
  assert.match(output, /sum=42/);
  assert.match(output, /30 100/);
  assert.ok(output.includes('raw:\xff\xe2\x80\xa8.'), 'the bytes as the shell wrote them');
  assert.deepEqual(processes.ok, [
    { id: paneId, alive: true, cwd: path.join(tools, 'd\ufffd'), cwdName: 'd\ufffd', children: 0 },
  ]);
  assert.equal(count.ok, countBefore.ok + 1);
});

test('the policy refuses an inline script and the page cannot navigate away', async () => {
  assert.deepEqual(await step('inline'), { step: 'inline', ran: false, violation: 'script-src-elem' });
  const nav = await step('navigation');
  assert.equal(nav.after, nav.before);
});

test('zoom keys reach the page and do not zoom', async () => {
  const id = await host.windowId();
  await host.x('xdotool', ['windowfocus', '--sync', id]);
  await host.x('xdotool', ['mousemove', '700', '450', 'click', '1']);
  await host.x('xdotool', ['key', 'ctrl+plus', 'ctrl+minus', 'ctrl+0']);
  for (const key of ['+', '-', '0']) {
    const seen = await host.next((r) => r.step === 'key' && r.key === key, 5000);
    assert.equal(seen.ctrl, true);
    assert.equal(seen.width, 1180);
  }
});

/** The program's visible windows, oldest first. */
async function visibleWindows() {
  const out = await host.x('xdotool', ['search', '--pid', String(host.pid), '--onlyvisible']).catch(() => '');
  return out.trim().split('\n').filter(Boolean);
}

/**
 * Waits for a dialog to map beside the main window (it maps some time after the call, longer on a
 * loaded machine), focuses it and presses a key; then waits for it to go away again.
 */
async function answerDialog(key) {
  let ids = [];
  for (const deadline = Date.now() + 10000; Date.now() < deadline; ) {
    ids = await visibleWindows();
    if (ids.length === 2) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(ids.length, 2, 'a dialog beside the main window');
  await new Promise((resolve) => setTimeout(resolve, 150)); // let it take its first focus
  await host.x('xdotool', ['windowfocus', '--sync', ids.at(-1)]);
  await host.x('xdotool', ['key', key]);
  for (const deadline = Date.now() + 10000; Date.now() < deadline; ) {
    if ((await visibleWindows()).length === 1) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('the dialog plug-in picks a folder in a native chooser that starts at the given path', async () => {
  await host.next((r) => r.step === 'picker-open', 5000);
  await answerDialog('Return');
  const { picked } = await host.next((r) => r.step === 'picked', 5000);
  assert.deepEqual(picked, { ok: path.join(tools, 'pick') });
});

test("the page's confirm and alert become native message boxes", async () => {
  await host.next((r) => r.step === 'confirm-open', 5000);
  await answerDialog('Return');
  assert.equal((await host.next((r) => r.step === 'confirm-first', 5000)).confirmed, true);
  await answerDialog('Escape');
  assert.equal((await host.next((r) => r.step === 'confirm-second', 5000)).confirmed, false);
  await answerDialog('Return');
  await host.next((r) => r.step === 'alert-closed', 5000);
});

test('closing the window kills the sessions and ends the process with exit code 0', async () => {
  const shellPid = (await step('session')).spawned.ok.pid;
  assert.equal(await processRunning(shellPid), true);
  await host.close();
  const gaveUp = new Promise((resolve) => setTimeout(() => resolve('still running 20 s after the close'), 20000));
  assert.deepEqual(await Promise.race([host.exited, gaveUp]), { code: 0, signal: null });
  assert.equal(await processRunning(shellPid), false);
});
