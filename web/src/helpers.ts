// Small helpers every layer of the page uses: the text of a failure, the segments of a path, and
// the handler of a failure that is deliberately ignored. Free of the DOM.

/** The text a failure carries: the host rejects with a text, script failures are Errors. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Takes a failure that changes nothing for the caller, such as a resize the host refused. */
export const ignore = (): void => {};

/** The last non-empty segment between slashes and backslashes, or the whole text when none. */
export function baseName(path: string): string {
  const parts = path.split(/[/\\]/).filter((p) => p !== '');
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

/** The part after the last slash or backslash, or the whole text when that part is empty. */
export function fileNameOf(path: string): string {
  const parts = path.split(/[/\\]/);
  const last = parts[parts.length - 1];
  return last === '' ? path : last;
}
