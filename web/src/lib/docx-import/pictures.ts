// The pictures of a Word package: their kind told from their first bytes (the file name may lie),
// and those a browser shows as data URLs for the editor, which moves them to the server.

export type PictureKind = { shown: true; mime: string } | { shown: false; label: string };

function startsWith(bytes: Uint8Array, signature: readonly number[], at = 0): boolean {
  return signature.every((byte, i) => bytes[at + i] === byte);
}

export function pictureKind(bytes: Uint8Array): PictureKind {
  if (startsWith(bytes, [0x89, 0x50, 0x4e, 0x47])) return { shown: true, mime: "image/png" };
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return { shown: true, mime: "image/jpeg" };
  if (startsWith(bytes, [0x47, 0x49, 0x46, 0x38])) return { shown: true, mime: "image/gif" };
  if (startsWith(bytes, [0x42, 0x4d])) return { shown: true, mime: "image/bmp" };
  if (startsWith(bytes, [0x52, 0x49, 0x46, 0x46]) && startsWith(bytes, [0x57, 0x45, 0x42, 0x50], 8))
    return { shown: true, mime: "image/webp" };
  // EMF: a record of type 1 whose signature " EMF" sits at byte 40.
  if (startsWith(bytes, [0x01, 0x00, 0x00, 0x00]) && startsWith(bytes, [0x20, 0x45, 0x4d, 0x46], 40))
    return { shown: false, label: "EMF" };
  // WMF: placeable (D7 CD C6 9A) or plain (type 1 or 2, header size 9).
  if (
    startsWith(bytes, [0xd7, 0xcd, 0xc6, 0x9a]) ||
    startsWith(bytes, [0x01, 0x00, 0x09, 0x00]) ||
    startsWith(bytes, [0x02, 0x00, 0x09, 0x00])
  )
    return { shown: false, label: "WMF" };
  if (startsWith(bytes, [0x49, 0x49, 0x2a, 0x00]) || startsWith(bytes, [0x4d, 0x4d, 0x00, 0x2a]))
    return { shown: false, label: "TIFF" };
  return { shown: false, label: "未知" };
}

/** The bytes as a base64 data URL. */
export function toDataUrl(bytes: Uint8Array, mime: string): string {
  let binary = "";
  const step = 0x8000;
  for (let at = 0; at < bytes.length; at += step)
    binary += String.fromCharCode(...bytes.subarray(at, at + step));
  return `data:${mime};base64,${btoa(binary)}`;
}
