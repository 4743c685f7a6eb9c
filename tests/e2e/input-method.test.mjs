// The real program under Xvfb with a real input method, fcitx5 and its Pinyin engine: every
// commit, with a preedit (words) or without one (full-width punctuation, committed at once),
// reaches the pane's program once and exactly as committed, read byte for byte by a raw reader.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { startHost } from './host-app.mjs';
import { appConfig, probePrelude } from './lib/app-probe.mjs';
import { startInputMethod } from './lib/input-method.mjs';
import { markObserver, startReader } from './lib/typing.mjs';

let host;
let scratch;
let inputMethod;
let reader;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'tarnwick-ime-'));
  host = await startHost({
    script: probePrelude + markObserver,
    configFile: appConfig({ panes: 1, cwd: scratch }),
    prepare: async (display) => {
      inputMethod = await startInputMethod(display, scratch, 'pinyin');
      return inputMethod.env;
    },
  });
  await host.x('xdotool', ['windowfocus', '--sync', await host.windowId()]);
  await host.next((r) => r.prompted, 30000);
  reader = await startReader(host, path.join(scratch, 'typed.bin'));
});

after(async () => {
  await host?.stop();
  await inputMethod?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('Pinyin words and full-width punctuation arrive once each', async () => {
  // The trigger key turns the input method on; the reader was typed with it off.
  await host.x('xdotool', ['key', 'ctrl+space']);
  const got = await reader.typed(() => host.x('xdotool', ['type', '--delay', '60', 'nihao ,shijie1.']));
  assert.equal(got, '你好，世界。');
});
