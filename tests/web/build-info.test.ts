// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

describe('test set-up', () => {
  it('sees the build values and a DOM', () => {
    expect(__TARNWICK_VERSION__).toBe('0.1.0');
    document.body.innerHTML = '<p id="x">hi</p>';
    expect(document.getElementById('x')?.textContent).toBe('hi');
  });
});
