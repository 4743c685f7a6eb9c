import { describe, expect, it } from 'vitest';

import { baseName, fileNameOf } from '../../web/src/helpers';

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
