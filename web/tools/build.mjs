// Builds the page into dist/: index.html, the main script, the stylesheet and the five page-side
// web-view modules, each under /assets/ with a content-hashed name, plus dist/manifest.json naming
// which built file is which (read by the asset packer).
import { build } from 'esbuild';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const distDir = path.join(webDir, 'dist');
const product = JSON.parse(await readFile(path.join(webDir, '..', 'tarnwick.conf.json'), 'utf8'));

export const WEBVIEW_MODULES = ['core', 'event', 'clipboard', 'dialog', 'opener'];

await rm(distDir, { recursive: true, force: true });
await mkdir(distDir, { recursive: true });

const entries = {
  main: path.join(webDir, 'src', 'main.ts'),
  style: path.join(webDir, 'styles', 'app.css'),
  ...Object.fromEntries(WEBVIEW_MODULES.map((m) => [m, path.join(webDir, 'webview', `${m}.ts`)])),
};

const result = await build({
  absWorkingDir: webDir,
  entryPoints: Object.entries(entries).map(([out, input]) => ({ in: input, out })),
  outdir: distDir,
  entryNames: 'assets/[name]-[hash]',
  chunkNames: 'assets/chunk-[hash]',
  bundle: true,
  splitting: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  metafile: true,
  logLevel: 'warning',
  define: {
    __TARNWICK_VERSION__: JSON.stringify(product.version),
    __TARNWICK_HOMEPAGE__: JSON.stringify(product.homepage),
    __TARNWICK_PUBLISHER__: JSON.stringify(product.publisher),
  },
});

// Map each output back to its entry; any other output (a shared chunk) would be a ninth asset.
const roles = {};
for (const [out, meta] of Object.entries(result.metafile.outputs)) {
  const rel = '/' + path.relative(distDir, path.resolve(webDir, out)).split(path.sep).join('/');
  const entry = meta.entryPoint ? path.resolve(webDir, meta.entryPoint) : null;
  const role = Object.keys(entries).find((k) => entries[k] === entry) ?? (meta.cssBundle ? null : 'chunk');
  if (role === 'chunk') throw new Error(`unexpected shared chunk ${rel}: keep the web-view modules self-contained`);
  if (role) roles[role] = rel;
  else if (rel.endsWith('.css') && !roles.style) roles.style = rel;
}
for (const k of Object.keys(entries)) {
  if (!roles[k]) throw new Error(`the build produced no output for ${k}`);
}

const template = await readFile(path.join(webDir, 'index.html'), 'utf8');
const page = template.replace('%MAIN_JS%', roles.main).replace('%MAIN_CSS%', roles.style);
await writeFile(path.join(distDir, 'index.html'), page);

const manifest = {
  '/index.html': 'page',
  [roles.main]: 'main',
  [roles.style]: 'style',
  // The host's asset table records these roles as "shell:<module>".
  ...Object.fromEntries(WEBVIEW_MODULES.map((m) => [roles[m], `shell:${m}`])),
};
await writeFile(path.join(distDir, 'manifest.json'), JSON.stringify(manifest, null, 2) + '\n');
console.log(`web build: ${Object.keys(manifest).length} assets in ${path.relative(process.cwd(), distDir) || '.'}`);
