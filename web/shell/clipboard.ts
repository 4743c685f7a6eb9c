// Page side of the clipboard plug-in: plain text on the system clipboard.

export async function readText(): Promise<string> {
  throw new Error('the clipboard plug-in is not available yet');
}

export async function writeText(text: string): Promise<void> {
  void text;
  throw new Error('the clipboard plug-in is not available yet');
}
