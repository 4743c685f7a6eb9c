import { describe, expect, it } from 'vitest';

import { lastPathSegment } from '../../web/src/helpers';

describe('path segments', () => {
  it.each([
    ['C:\\Users\\me\\proj\\', 'proj', 'C:\\Users\\me\\proj\\'],
    ['/home/me/src', 'src', 'src'],
    ['D:\\backup\\tarnwick.json.corrupt-1', 'tarnwick.json.corrupt-1', 'tarnwick.json.corrupt-1'],
    ['///', '///', '///'],
    ['', '', ''],
  ])('%j: %j, or %j with a trailing separator giving the whole path', (path, skipped, whole) => {
    expect(lastPathSegment(path)).toBe(skipped);
    expect(lastPathSegment(path, 'whole-path')).toBe(whole);
  });
});
