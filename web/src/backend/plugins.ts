// The web-view layer's plug-ins that the page calls directly. Each page-side module is a separate
// asset, fetched the first time it is needed; a failed load, a refused permission or a failed
// operation rejects, and the caller decides what to fall back to.

export async function writeClipboardText(text: string): Promise<void> {
  const clipboard = await import('../../webview/clipboard');
  await clipboard.writeText(text);
}

export async function readClipboardText(): Promise<string> {
  const clipboard = await import('../../webview/clipboard');
  return clipboard.readText();
}

/** Asks for one directory, starting at a path; null when the user chose nothing. */
export async function openDirectoryDialog(defaultPath: string): Promise<string | null> {
  const dialog = await import('../../webview/dialog');
  const chosen: unknown = await dialog.open({ directory: true, multiple: false, defaultPath });
  return typeof chosen === 'string' ? chosen : null;
}

/** Opens an address with the system's default program, as far as the permission scope admits it. */
export async function openWithDefaultProgram(url: string): Promise<void> {
  const opener = await import('../../webview/opener');
  await opener.openUrl(url);
}
