import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Front-end unit tests live in tests/web/ beside the host's tests; pure modules run under Node,
// DOM tests opt into happy-dom with a `// @vitest-environment happy-dom` line.
export default defineConfig({
  define: {
    __TARNWICK_VERSION__: JSON.stringify('0.1.0'),
    __TARNWICK_HOMEPAGE__: JSON.stringify('https://tarnwick.example'),
    __TARNWICK_PUBLISHER__: JSON.stringify('tarnwick.example'),
  },
  server: { fs: { allow: ['..'] } },
  // Tests that drive the real terminal component import it (and its Unicode add-on) by name, as the page does.
  resolve: {
    alias: {
      '@xterm/xterm': fileURLToPath(new URL('./node_modules/@xterm/xterm', import.meta.url)),
      '@xterm/addon-unicode11': fileURLToPath(new URL('./node_modules/@xterm/addon-unicode11', import.meta.url)),
    },
  },
  test: {
    root: '..',
    include: ['tests/web/**/*.test.ts'],
    globals: true,
    environment: 'node',
  },
});
