// Where things are, seen from the end-to-end tests.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const webDir = path.join(repoDir, 'web');
export const distDir = path.join(webDir, 'dist');
export const buildDir = path.join(repoDir, 'build');
export const outputDir = path.join(buildDir, 'test-output');

/** Loads a package installed in web/node_modules (the tests have no node_modules of their own). */
export const requireWeb = createRequire(path.join(webDir, 'package.json'));
