// Puts the stand-ins of fake-xterm.ts in place of xterm.js and its add-ons for the test file that
// imports this module first. The packages are mocked by path: they resolve from web/.
import { vi } from 'vitest';

vi.mock('../../../web/node_modules/@xterm/xterm', async () => ({ Terminal: (await import('./fake-xterm')).FakeTerminal }));
vi.mock('../../../web/node_modules/@xterm/addon-fit', async () => ({ FitAddon: (await import('./fake-xterm')).FakeFitAddon }));
vi.mock('../../../web/node_modules/@xterm/addon-unicode11', async () => ({
  Unicode11Addon: (await import('./fake-xterm')).FakeUnicode11Addon,
}));
vi.mock('../../../web/node_modules/@xterm/addon-web-links', async () => ({
  WebLinksAddon: (await import('./fake-xterm')).FakeWebLinksAddon,
}));
