// Closing a pane whose program its user may not signal, through tarnwick-host-cli run as an
// unprivileged user: the time `pty_kill` takes to answer, and the time another pane's echo takes
// when its key is sent right behind that kill. The program is the tests' setuid-root tool
// (build/test-tools/tarnwick-test-stubborn), run (a) as the pane's shell, as after `exec sudo -s`,
// and (b) as a background job of an ordinary shell; the baseline (c) is the kill of an ordinary
// shell. A host that waits for such a program waits until it ends: the benchmark ends it, as root,
// `stuck` ms after the kill, so such a wait shows as about that long. Rounds interleave the three;
// prints medians and the slowest and, last, the ratio of the medians of the kill of (a) and (c).
// Needs root (to install the tool setuid root).
//   node bench/host/stubborn-kill.mjs [rounds=5] [stuck=3000]
import { spawn } from 'node:child_process';
import { chmod, chown, copyFile, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { buildDir } from '../../tests/e2e/lib/paths.mjs';

const rounds = Number(process.argv[2] ?? 5);
const stuck = Number(process.argv[3] ?? 3000);
const nobody = 65534;

if (process.getuid() !== 0) {
  console.error('stubborn-kill: needs root, to install the test tool setuid root');
  process.exit(1);
}

const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-stubborn-'));
await chmod(dir, 0o755);
const tool = path.join(dir, 'stubborn');
await copyFile(path.join(buildDir, 'test-tools', 'tarnwick-test-stubborn'), tool);
await chown(tool, 0, 0);
await chmod(tool, 0o4755);

const cli = spawn(path.join(buildDir, 'tarnwick-host-cli'), [], {
  uid: nobody,
  gid: nobody,
  cwd: dir,
  env: { PATH: process.env.PATH, HOME: dir, XDG_CONFIG_HOME: dir, SHELL: '/bin/sh' },
  stdio: ['pipe', 'pipe', 'inherit'],
});
const replies = [];
const output = new Map();
let wake = () => {};
readline.createInterface({ input: cli.stdout }).on('line', (line) => {
  const message = JSON.parse(line);
  if (message.event === 'pty:output') {
    const { id, data } = message.payload;
    output.set(id, (output.get(id) ?? '') + Buffer.from(data, 'base64').toString('latin1'));
  } else if (!message.event) {
    replies.push({ at: performance.now(), message });
  }
  wake();
});
const until = async (condition, what, ms = 30000) => {
  const deadline = performance.now() + ms;
  while (!condition()) {
    if (performance.now() > deadline) throw new Error(`stubborn-kill: no ${what}`);
    await new Promise((resolve) => {
      wake = resolve;
      setTimeout(resolve, 20);
    });
  }
};
/** Sends a request; resolves with its reply and the time it came. */
const send = (cmd, args) => {
  const index = sent++;
  cli.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
  return until(() => replies.length > index, `reply to ${cmd}`).then(() => replies[index]);
};
let sent = 0;

const spawnPane = async (id, shell, args) => {
  const { message } = await send('pty_spawn', { options: { id, shell, args, cwd: dir } });
  if (!message.ok) throw new Error(`stubborn-kill: ${id} did not start: ${JSON.stringify(message)}`);
  return message.ok.pid;
};

await spawnPane('echo', '/bin/cat', []);

/** One kill of `id`, the echo key sent right behind it; the stubborn program ended `stuck` ms on. */
const measure = async (id, shell, args, marker) => {
  await spawnPane(id, shell, args);
  await until(() => (output.get(id) ?? '').includes(marker), `start of ${id}`);
  const pid = Number(/stubborn (\d+)/.exec(output.get(id) ?? '')?.[1] ?? 0);
  const key = String.fromCharCode(97 + (sent % 26));
  const before = (output.get('echo') ?? '').length;
  const start = performance.now();
  const timer = pid ? setTimeout(() => process.kill(pid, 'SIGKILL'), stuck) : null;
  const killed = send('pty_kill', { id });
  cli.stdin.write(`${JSON.stringify({ cmd: 'pty_write', args: { id: 'echo', data: key } })}\n`);
  sent++;
  await until(() => (output.get('echo') ?? '').slice(before).includes(key), 'echo');
  const echo = performance.now() - start;
  const kill = (await killed).at - start;
  if (timer) clearTimeout(timer);
  if (pid) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
  return { kill, echo };
};

const cases = {
  shell: [tool, ['600'], 'stubborn'],
  job: ['/bin/sh', ['-c', `${tool} 600 & exec sleep 600`], 'stubborn'],
  plain: ['/bin/sh', ['-c', 'echo ready; exec sleep 600'], 'ready'],
};
const samples = Object.fromEntries(Object.keys(cases).map((name) => [name, { kill: [], echo: [] }]));
for (let round = 0; round < rounds; round++) {
  for (const [name, [shell, args, marker]] of Object.entries(cases)) {
    const { kill, echo } = await measure(`${name}-${round}`, shell, args, marker);
    samples[name].kill.push(kill);
    samples[name].echo.push(echo);
  }
}
cli.stdin.end();
await new Promise((resolve) => cli.once('exit', resolve));
await rm(dir, { recursive: true, force: true });

const figures = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], slowest: sorted.at(-1) };
};
const labels = {
  shell: 'pane whose shell is the stubborn program',
  job: 'pane with the stubborn program as a job',
  plain: 'pane of an ordinary shell (baseline)',
};
const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
for (const [name, label] of Object.entries(labels)) {
  const kill = figures(samples[name].kill);
  const echo = figures(samples[name].echo);
  console.log(
    `${label.padEnd(42)} pty_kill median ${ms(kill.median)}, slowest ${ms(kill.slowest)};` +
      ` echo behind it median ${ms(echo.median)}, slowest ${ms(echo.slowest)}`,
  );
}
const ratio = figures(samples.shell.kill).median / figures(samples.plain.kill).median;
console.log(`stubborn-kill ratio: ${ratio.toFixed(2)}`);
