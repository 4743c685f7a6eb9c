// The fonts installed on this machine: every interface language has one that covers its script,
// so that no text of the interface, nor a language's own name in the language list, is drawn as
// empty boxes, and a colour font draws the emoji that shells and programs print. fontconfig
// decides what a language needs (`fc-list :lang=<code>`) and which fonts hold which characters.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { requireWeb, webDir } from './lib/paths.mjs';

const run = promisify(execFile);
const { build } = requireWeb('esbuild');

/** The catalogue's languages, read from the page's own source. */
async function catalogueLocales() {
  const bundle = await build({
    entryPoints: [path.join(webDir, 'src', 'i18n', 'index.ts')],
    bundle: true,
    format: 'esm',
    write: false,
    define: { __TARNWICK_HOMEPAGE__: '""', __TARNWICK_VERSION__: '""', __TARNWICK_PUBLISHER__: '""' },
    logLevel: 'warning',
  });
  const source = Buffer.from(bundle.outputFiles[0].text).toString('base64');
  return (await import(`data:text/javascript;base64,${source}`)).LOCALES;
}

test('every interface language has an installed font that covers it', async () => {
  const locales = await catalogueLocales();
  assert.equal(locales.length, 12);
  const missing = [];
  for (const { tag, name, lang } of locales) {
    const { stdout } = await run('fc-list', [`:lang=${lang}`, 'family']);
    if (stdout.trim() === '') missing.push(`${tag} (${name}): no font for the language code ${lang}`);
  }
  assert.deepEqual(missing, [], `install a font for: ${missing.join('; ')}`);
});

test('a colour font covers the emoji programs print, flags included', async () => {
  // 🙂 ✅ 👍 ❤, the regional indicators that make the flag 🇺🇸, and 👩 💻 with the joiner that
  // makes them one picture (👩‍💻).
  const emoji = ['1f642', '2705', '1f44d', '2764', '1f1fa', '1f1f8', '1f469', '1f4bb', '200d'];
  const { stdout } = await run('fc-list', [`:charset=${emoji.join(' ')}:color=true`, 'family']);
  assert.notEqual(stdout.trim(), '', 'install a colour emoji font');
});
