// Small helpers every layer of the page uses: the text of a failure, the last segment of a path,
// a typed folder's home form, and the handler of a failure that is deliberately ignored. Free of
// the DOM.

/** The text a failure carries: the host rejects with a text, script failures are Errors. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Takes a failure that changes nothing for the caller, such as a resize the host refused. */
export const ignore = (): void => {};

/** What a path ending in a separator gives: the segment before it, or the whole path. */
type TrailingSeparator = 'skip' | 'whole-path';

/** The last segment between slashes and backslashes, or the whole text when it has none ("", "/"). */
function lastPathSegment(path: string, trailingSeparator: TrailingSeparator): string {
  if (trailingSeparator === 'whole-path' && /[/\\]$/.test(path)) return path;
  const parts = path.split(/[/\\]/).filter((p) => p !== '');
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

/** A folder's name: a trailing separator is skipped ("C:\\proj\\" gives "proj"). */
export const baseName = (path: string): string => lastPathSegment(path, 'skip');

/** A file's name: a path ending in a separator names no file and is given back whole. */
export const fileNameOf = (path: string): string => lastPathSegment(path, 'whole-path');

/**
 * A folder as the user typed it, with a leading "~" or "~/" read as their home folder, as a shell
 * reads it ("~name" is left alone); given back unchanged when it has neither or there is no home.
 */
export function expandHome(path: string, home: string): string {
  const typed = path.trim();
  if (home === '' || !(typed === '~' || typed.startsWith('~/'))) return path;
  return home.replace(/[/\\]+$/, '') + typed.slice(1) || home;
}
