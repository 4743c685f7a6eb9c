// Terminal output arrives as standard Base64; the bytes go to the terminal uninterpreted.

/** Decodes through `atob`, for engines without a native Base64 decoder for byte arrays. */
function base64ToBytesPortable(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const native = (Uint8Array as { fromBase64?: (text: string) => Uint8Array }).fromBase64?.bind(Uint8Array);

/** The engine's own decoder where it has one (several times faster), otherwise the portable one. */
export const base64ToBytes: (text: string) => Uint8Array = native ?? base64ToBytesPortable;
