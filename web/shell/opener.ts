// Page side of the shell-open plug-in: open an address with the system's default program.

export async function openUrl(url: string): Promise<void> {
  void url;
  throw new Error('the shell-open plug-in is not available yet');
}
