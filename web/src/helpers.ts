// Small helpers every layer of the page uses: the text of a failure, the last segment of a path,
// and the handler of a failure that is deliberately ignored. Free of the DOM.

/** The text a failure carries: the host rejects with a text, script failures are Errors. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Takes a failure that changes nothing for the caller, such as a resize the host refused. */
export const ignore = (): void => {};

/** What a path ending in a separator gives: the segment before it, or the whole path. */
export type TrailingSeparator = 'skip' | 'whole-path';

/**
 * The last segment between slashes and backslashes, or the whole text when it has none ("", "/").
 * A trailing separator is skipped where a path names a folder ("C:\\proj\\" gives "proj"); where a
 * file's name is asked for, 'whole-path' gives back such a path whole, as it names no file.
 */
export function lastPathSegment(path: string, trailingSeparator: TrailingSeparator = 'skip'): string {
  if (trailingSeparator === 'whole-path' && /[/\\]$/.test(path)) return path;
  const parts = path.split(/[/\\]/).filter((p) => p !== '');
  return parts.length > 0 ? parts[parts.length - 1] : path;
}
