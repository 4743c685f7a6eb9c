// Start-up: from the program's process start to its first shell prompt painted in the window,
// against a bare GTK window with a web view showing an empty page (build/bench/startup/
// bare_webview) from its process start to that page's first frame. Beside it, the same bare
// window showing one terminal of the terminal component, in the program's terminal font, with a
// prompt written from memory: the least a web view showing a terminal does. All three under the
// same Xvfb, alternating, so each sees the same machine. Prints every round, the best and the
// median, the ratio of the best times, the terminal page's ratio and, last, the ratio of the
// medians (program / bare web view).
//   node bench/window/startup.mjs [rounds=5]
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { startHost } from '../../tests/e2e/host-app.mjs';
import { appConfig } from '../../tests/e2e/lib/app-probe.mjs';
import { buildDir, webDir } from '../../tests/e2e/lib/paths.mjs';
import { startXvfb } from '../../tests/e2e/lib/xvfb.mjs';

const rounds = Number(process.argv[2] ?? 5);

// Reports the epoch time of the frame after the first pane's cursor line first shows a prompt.
const promptScript = `
const at = () => performance.timeOrigin + performance.now();
const look = () => {
  const ctrl = window.__tarnwick?.app?.ctrl;
  const id = ctrl?.store?.state?.focusedPaneId;
  const term = id ? ctrl.pool.get(id) : null;
  const buffer = term?.buffer.active;
  const line = buffer?.getLine(buffer.baseY + buffer.cursorY)?.translateToString(true) ?? '';
  if (/[#$] $/.test(line)) {
    const { fontFamily, fontSize } = term.options;
    requestAnimationFrame(() => report({ step: 'prompt', at: at(), fontFamily, fontSize }));
  } else {
    setTimeout(look, 2);
  }
};
look();
`;

async function programStart(dir) {
  const host = await startHost({ script: promptScript, configFile: appConfig({ panes: 1, cwd: dir }) });
  try {
    const { at, fontFamily, fontSize } = await host.next((r) => r.step === 'prompt', 60000);
    return { ms: at - host.startedAt, font: { fontFamily, fontSize } };
  } finally {
    await host.stop();
  }
}

const xterm = path.join(webDir, 'node_modules', '@xterm', 'xterm');

/** `font` set: the page of one terminal in that font, else the empty page. */
async function bareStart(xvfb, font) {
  const args = font
    ? ['terminal', path.join(xterm, 'lib', 'xterm.js'), path.join(xterm, 'css', 'xterm.css'), JSON.stringify(font.fontFamily), String(font.fontSize)]
    : [];
  const started = Date.now();
  const child = spawn(path.join(buildDir, 'bench', 'startup', 'bare_webview'), args, { env: xvfb.env, stdio: ['ignore', 'ignore', 'pipe'] });
  const painted = await new Promise((resolve, reject) => {
    // The engine writes the page's console to the standard error stream.
    readline.createInterface({ input: child.stderr }).on('line', (line) => {
      const found = /painted ([\d.]+)/.exec(line);
      if (found) resolve(Number(found[1]));
    });
    child.once('exit', (code) => reject(new Error(`bare_webview exited with ${code}`)));
  });
  child.kill('SIGKILL');
  await new Promise((resolve) => child.once('exit', resolve));
  return painted - started;
}

const dir = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-startup-'));
const xvfb = await startXvfb();
const results = { program: [], bare: [], terminal: [] };
try {
  for (let round = 1; round <= rounds; round++) {
    const bare = await bareStart(xvfb);
    const program = await programStart(dir);
    const terminal = await bareStart(xvfb, program.font);
    results.bare.push(bare);
    results.program.push(program.ms);
    results.terminal.push(terminal);
    console.log(
      `round ${round}: bare web view ${bare.toFixed(0)} ms, program to first prompt ${program.ms.toFixed(0)} ms, terminal page ${terminal.toFixed(0)} ms`,
    );
  }
} finally {
  await xvfb.close();
  await rm(dir, { recursive: true, force: true });
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const best = (values) => Math.min(...values);
console.log(`bare web view, empty page painted: best ${best(results.bare).toFixed(0)} ms, median ${median(results.bare).toFixed(0)} ms`);
console.log(`program, first shell prompt painted: best ${best(results.program).toFixed(0)} ms, median ${median(results.program).toFixed(0)} ms`);
console.log(`bare web view, one terminal with a prompt painted: best ${best(results.terminal).toFixed(0)} ms, median ${median(results.terminal).toFixed(0)} ms`);
console.log(`best of ${rounds}, program / bare web view: ${(best(results.program) / best(results.bare)).toFixed(2)}`);
console.log(`medians, terminal page / bare web view: ${(median(results.terminal) / median(results.bare)).toFixed(2)}`);
console.log(`startup ratio: ${(median(results.program) / median(results.bare)).toFixed(2)}`);
