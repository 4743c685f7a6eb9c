// Waiting for the page to lay out what was just put into it.

/** Resolves in the second animation frame from now, once new elements have been laid out. */
export function afterTwoFrames(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}
