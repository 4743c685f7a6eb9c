// Page side of the dialog plug-in: the native directory and file picker.

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  title?: string;
}

/** Resolves with the chosen path(s), or null when the user cancelled. */
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  void options;
  throw new Error('the dialog plug-in is not available yet');
}
