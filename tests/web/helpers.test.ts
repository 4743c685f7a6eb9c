import { describe, expect, it } from 'vitest';

import { baseName, expandHome, fileNameOf } from '../../web/src/helpers';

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

describe('a typed folder\'s home form', () => {
  it.each([
    ['~', '/home/me', '/home/me'],
    ['~/src', '/home/me/', '/home/me/src'],
    ['~/src', '/', '/src'],
    ['~', '/', '/'],
    ['~/src', 'C:\\Users\\me', 'C:\\Users\\me/src'],
    ['~/src', '', '~/src'],
    ['~me/src', '/home/me', '~me/src'],
    ['/srv/~', '/home/me', '/srv/~'],
  ])('%j with the home %j is %j', (typed, home, folder) => {
    expect(expandHome(typed, home)).toBe(folder);
  });
});
