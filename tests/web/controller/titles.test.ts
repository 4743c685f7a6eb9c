import { describe, expect, it } from 'vitest';

import { sanitizeTitle } from '../../../web/src/controller/titles';

describe('sanitizeTitle', () => {
  it.each([
    ['  vim README.md  ', 'vim README.md'],
    ['   ', null],
    ['C:\\Windows\\system32\\cmd.exe', null],
    ['d:/work', null],
    ['\\\\server\\share', null],
    ['/home/me', null],
    ['pwsh.exe', 'PowerShell'],
    ['PowerShell.EXE', 'PowerShell'],
    ['cmd.exe', 'cmd'],
    ['wsl.exe', 'WSL'],
    ['nu.exe', 'nushell'],
    ['my-tool_2.0.com', 'my-tool_2.0'],
    ['htop.exe --tree', 'htop.exe --tree'],
    ['x'.repeat(120), 'x'.repeat(120)],
    ['x'.repeat(200), `${'x'.repeat(119)}…`],
    [`${'x'.repeat(118)}😀${'x'.repeat(10)}`, `${'x'.repeat(118)}…`], // no half of the emoji's pair
  ])('%j gives %j', (input, expected) => {
    expect(sanitizeTitle(input)).toBe(expected);
  });
});
