import { describe, expect, it } from 'vitest';

import { baseName, fileNameOf, sanitizeTitle } from '../../../web/src/controller/titles';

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

describe('path segments', () => {
  it.each([
    ['C:\\Users\\me\\proj\\', 'proj', 'C:\\Users\\me\\proj\\'],
    ['/home/me/src', 'src', 'src'],
    ['D:\\backup\\tarnwick.json.corrupt-1', 'tarnwick.json.corrupt-1', 'tarnwick.json.corrupt-1'],
    ['///', '///', '///'],
    ['', '', ''],
  ])('%j: baseName %j, fileNameOf %j', (path, base, file) => {
    expect(baseName(path)).toBe(base);
    expect(fileNameOf(path)).toBe(file);
  });
});
