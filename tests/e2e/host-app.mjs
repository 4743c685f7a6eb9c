// The real program under a private Xvfb, with a test script injected into its page: the script
// reports through the page console ("TARNWICK-TEST <json>" lines in the program's output).
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { promisify } from 'node:util';

import { processList } from './lib/app-probe.mjs';
import { buildDir, distDir } from './lib/paths.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);
const MARK = 'TARNWICK-TEST ';

/**
 * The served paths of the five page-side web-view modules, by module name ("core", "event", ...);
 * the asset table records them under the role "shell:<module>".
 */
export async function webviewModulePaths() {
  const manifest = JSON.parse(await readFile(path.join(distDir, 'manifest.json'), 'utf8'));
  const paths = {};
  for (const [key, role] of Object.entries(manifest)) {
    if (role.startsWith('shell:')) paths[role.slice(6)] = key;
  }
  return paths;
}

/**
 * Starts build/tarnwick (or `program`, another build of it) with `script` (page-side source;
 * `report(value)` sends a value to the test), when given, `configFile` as its configuration file,
 * and `configFiles` (path to text) written under its private configuration folder, under a window
 * manager when `windowManager` is set (see startXvfb), after `prepare(displayEnv)` when given
 * (it runs on the display before the program starts and resolves to environment variables the
 * program gets), and resolves to a handle: `next(predicate)` waits for a report, `close()` asks
 * the window to close as a window manager would, `exited` settles with the exit code, `stop()`
 * cleans up.
 */
export async function startHost({
  script,
  env = {},
  configFile,
  configFiles = {},
  program = path.join(buildDir, 'tarnwick'),
  windowManager = false,
  prepare,
} = {}) {
  const xvfb = await startXvfb({ windowManager });
  const prepared = prepare ? await prepare(xvfb.env) : {};
  const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-host-'));
  const configHome = path.join(dir, 'config');
  const configDir = path.join(configHome, 'com.tarnwick.terminal');
  await mkdir(configDir, { recursive: true });
  // A home of its own: the shells read none of the user's start-up files, which may be slow.
  const home = path.join(dir, 'home');
  await mkdir(home);
  if (configFile !== undefined) await writeFile(path.join(configDir, 'tarnwick.json'), configFile);
  for (const [name, text] of Object.entries(configFiles)) {
    await mkdir(path.dirname(path.join(configHome, name)), { recursive: true });
    await writeFile(path.join(configHome, name), text);
  }
  const testEnv = {};
  if (script !== undefined) {
    testEnv.TARNWICK_TEST_SCRIPT = path.join(dir, 'page-test.js');
    const prelude = `const report = (value) => console.log(${JSON.stringify(MARK)} + JSON.stringify(value));\n`;
    await writeFile(testEnv.TARNWICK_TEST_SCRIPT, prelude + script);
  }

  const startedAt = Date.now();
  const child = spawn(program, [], {
    env: { ...xvfb.env, ...testEnv, HOME: home, XDG_CONFIG_HOME: configHome, ...prepared, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const reports = [];
  const log = [];
  let wake = () => {};
  // The engine writes the page's console to the standard error stream.
  for (const stream of [child.stdout, child.stderr]) {
    readline.createInterface({ input: stream }).on('line', (line) => {
      log.push(line);
      const at = line.indexOf(MARK);
      if (at >= 0) {
        reports.push(JSON.parse(line.slice(at + MARK.length)));
        wake();
      }
    });
  }
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const take = (predicate) => {
    const index = reports.findIndex(predicate);
    return index >= 0 ? reports.splice(index, 1)[0] : null;
  };
  const next = async (predicate = () => true, timeoutMs = 20000) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = take(predicate);
      if (found) return found;
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no matching report; program output:\n${log.join('\n')}`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, Math.min(left, 200));
        wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
  };

  return {
    pid: child.pid,
    /** When the program's process was started (milliseconds since the epoch). */
    startedAt,
    dir,
    configDir,
    display: xvfb.env,
    log,
    exited,
    /** The first report so far (in order, each taken once) that `predicate` accepts, or null; waits for none. */
    take,
    /** Resolves with the first report (in order, each taken once) that `predicate` accepts. */
    next,
    /** The next report of step `name`; a page script's "error" report fails it with its text. */
    async step(name, timeoutMs) {
      const found = await next((r) => r.step === name || r.step === 'error', timeoutMs);
      if (found.step === 'error') throw new Error(found.error);
      return found;
    },
    /** Runs an X client (xdotool, xprop, import) against the program's display. */
    x(command, args) {
      return run(command, args, { env: xvfb.env }).then((r) => r.stdout);
    },
    /** The main window's X id, once it is on screen. */
    async windowId(timeoutMs = 20000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const out = await run('xdotool', ['search', '--pid', String(child.pid), '--onlyvisible'], { env: xvfb.env })
          .then((r) => r.stdout.trim())
          .catch(() => '');
        if (out) return out.split('\n')[0];
        if (Date.now() > deadline) throw new Error(`no window; program output:\n${log.join('\n')}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    },
    /** Types a command line into the window's focused element, as a person at the keyboard. */
    async typeLine(text) {
      await run('xdotool', ['type', '--delay', '5', text], { env: xvfb.env });
      await run('xdotool', ['key', 'Return'], { env: xvfb.env });
    },
    close() {
      return run(path.join(buildDir, 'test-tools', 'close-window'), [String(child.pid)], { env: xvfb.env });
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited;
      await xvfb.close();
      // The engine's network and web content processes end a moment after the program, and may
      // still be writing their storage under the home while the folder is being removed.
      await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}

/**
 * The interface as a page script reports it: `until(predicate, what)` waits for a snapshot (a
 * report that `isSnapshot` accepts, once its `ready` is set) that satisfies `predicate`, taking
 * the snapshots in the order they came; `latest` is the last one taken.
 */
export function snapshotsOf(host, isSnapshot = () => true) {
  const view = {
    latest: { ready: false },
    async until(predicate, what) {
      const deadline = Date.now() + 20000;
      while (!(view.latest.ready && predicate(view.latest))) {
        try {
          view.latest = await host.next(isSnapshot, Math.max(1, deadline - Date.now()));
        } catch (error) {
          throw new Error(`${what}: the interface last showed ${JSON.stringify(view.latest)}\n${error.message}`);
        }
      }
      return view.latest;
    },
  };
  return view;
}

/** Resolves with the first truthy value `probe` gives, asking every 50 ms; fails after `timeoutMs`. */
export async function poll(probe, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Whether a process with this id exists (a zombie counts as gone). */
export async function processRunning(pid) {
  try {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
    const state = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
    return state !== 'Z' && state !== 'X';
  } catch {
    return false;
  }
}

/** The live children of process `pid`: their ids and names (the system keeps 15 bytes of a name). */
export async function childProcesses(pid) {
  return (await processList()).filter((p) => p.ppid === pid && p.state !== 'Z').map(({ pid: id, name }) => ({ pid: id, name }));
}
