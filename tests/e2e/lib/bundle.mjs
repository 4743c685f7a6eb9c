// A page of our own for tests and benchmarks that need the real terminal component without the
// whole interface: one module, resolved from web/ (so `./src/...` and xterm.js import as the page
// does), bundled with esbuild together with xterm.js's stylesheet and served on loopback.
import http from 'node:http';
import path from 'node:path';

import { requireWeb, webDir } from './paths.mjs';

const { build } = requireWeb('esbuild');

/** Bundles the module source `entry`; resolves to { url, close }. */
export async function serveBundle(entry) {
  const bundle = await build({
    stdin: { contents: entry, resolveDir: webDir, loader: 'ts' },
    bundle: true,
    format: 'esm',
    write: false,
    define: { __TARNWICK_HOMEPAGE__: '""', __TARNWICK_VERSION__: '""', __TARNWICK_PUBLISHER__: '""' },
    logLevel: 'warning',
  });
  const css = await build({
    entryPoints: [path.join(webDir, 'node_modules/@xterm/xterm/css/xterm.css')],
    bundle: true,
    write: false,
  });
  const html =
    '<!doctype html><meta charset="utf-8">' +
    `<style>${css.outputFiles[0].text}</style><script type="module">${bundle.outputFiles[0].text}</script>`;
  const server = http.createServer((_req, res) =>
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(html),
  );
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
