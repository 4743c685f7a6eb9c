// Pane and tab titles: the cleaning of titles that programs set in a terminal.

const MAX_TITLE_UNITS = 120;

/** The display name of a shell program, given its lower-case name without extension. */
export function friendlyShellName(name: string): string {
  switch (name) {
    case 'powershell':
    case 'pwsh':
      return 'PowerShell';
    case 'wsl':
      return 'WSL';
    case 'nu':
      return 'nushell';
    default:
      return name;
  }
}

/**
 * A pane title from a title a program set, or null to keep the pane's current title: paths say
 * nothing the directory title does not, and a bare program file is shown by its shell name.
 */
export function sanitizeTitle(text: string): string | null {
  const title = text.trim();
  if (title === '') return null;
  if (/^[A-Za-z]:[/\\]/.test(title) || title.startsWith('\\\\') || title.startsWith('/')) return null;
  const program = /^([A-Za-z0-9_.-]+)\.(?:exe|com)$/i.exec(title);
  if (program) return friendlyShellName(program[1].toLowerCase());
  if (title.length <= MAX_TITLE_UNITS) return title;
  // Never keep half of a surrogate pair: it would show as a broken character.
  let end = MAX_TITLE_UNITS - 1;
  if (/[\uD800-\uDBFF]/.test(title[end - 1])) end -= 1;
  return `${title.slice(0, end)}…`;
}
