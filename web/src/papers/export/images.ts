// Pictures for the document: fetched from the server's media with the session token (only the
// server's own addresses get the token), recognised by their first bytes, and sized for the page.

export type PictureType = "png" | "jpg" | "gif" | "bmp";
export type Picture = { type: PictureType; data: Uint8Array; width: number; height: number };

/** The text width of the document's page (A4 less two 1-inch margins) in CSS pixels. */
export const PRINTABLE_WIDTH_PX = Math.floor((11906 - 2 * 1440) / 15);

function u16be(b: Uint8Array, at: number): number {
  return ((b[at] ?? 0) << 8) | (b[at + 1] ?? 0);
}
function u16le(b: Uint8Array, at: number): number {
  return (b[at] ?? 0) | ((b[at + 1] ?? 0) << 8);
}
function u32be(b: Uint8Array, at: number): number {
  return ((u16be(b, at) << 16) | u16be(b, at + 2)) >>> 0;
}
function i32le(b: Uint8Array, at: number): number {
  return u16le(b, at) | (u16le(b, at + 2) << 16);
}

function startsWith(b: Uint8Array, signature: number[], at = 0): boolean {
  return signature.every((byte, i) => b[at + i] === byte);
}

/** Reads a JPEG's frame header for its size. */
function jpegSize(b: Uint8Array): { width: number; height: number } | null {
  let at = 2;
  while (at + 9 < b.length) {
    if (b[at] !== 0xff) return null;
    const marker = b[at + 1] ?? 0;
    const length = u16be(b, at + 2);
    const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (isFrame) return { height: u16be(b, at + 5), width: u16be(b, at + 7) };
    at += 2 + length;
  }
  return null;
}

/** The type and pixel size of a picture the writer can embed; null for anything else. */
export function pictureInfo(b: Uint8Array): Omit<Picture, "data"> | null {
  let info: Omit<Picture, "data"> | null = null;
  if (startsWith(b, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) {
    info = { type: "png", width: u32be(b, 16), height: u32be(b, 20) };
  } else if (startsWith(b, [0xff, 0xd8, 0xff])) {
    const size = jpegSize(b);
    info = size && { type: "jpg", ...size };
  } else if (startsWith(b, [0x47, 0x49, 0x46, 0x38])) {
    info = { type: "gif", width: u16le(b, 6), height: u16le(b, 8) };
  } else if (startsWith(b, [0x42, 0x4d])) {
    info = { type: "bmp", width: Math.abs(i32le(b, 18)), height: Math.abs(i32le(b, 22)) };
  }
  return info && info.width > 0 && info.height > 0 ? info : null;
}

/**
 * The size a picture is drawn at: its own width, or narrower where the content asks for it (pixels
 * or a percentage of the text width), never wider than the text width; the height keeps the ratio.
 */
export function fitPicture(
  picture: { width: number; height: number },
  requested: number | string | null,
): { width: number; height: number } {
  let width = Math.min(picture.width, PRINTABLE_WIDTH_PX);
  if (typeof requested === "number" && requested > 0) width = Math.min(width, requested);
  if (typeof requested === "string") {
    const percent = /^\s*(\d+(?:\.\d+)?)\s*%\s*$/.exec(requested);
    const pixels = /^\s*(\d+(?:\.\d+)?)\s*(px)?\s*$/.exec(requested);
    if (percent) width = Math.min(width, (Number(percent[1]) / 100) * PRINTABLE_WIDTH_PX);
    else if (pixels && Number(pixels[1]) > 0) width = Math.min(width, Number(pixels[1]));
  }
  width = Math.max(1, Math.round(width));
  return { width, height: Math.max(1, Math.round((picture.height * width) / picture.width)) };
}

export type PictureSource = {
  /** The server's address; relative picture addresses are read from it, and only it gets the token. */
  baseUrl: string;
  token: string | null;
  fetch?: typeof globalThis.fetch;
  /** Turns a picture the writer cannot embed (WebP, AVIF, SVG) into PNG bytes, where the platform can. */
  toPng?: (blob: Blob) => Promise<Uint8Array | null>;
};

function resolveAddress(src: string, baseUrl: string): URL | null {
  try {
    return new URL(src, `${baseUrl.replace(/\/+$/, "")}/`);
  } catch {
    return null;
  }
}

async function fetchPicture(src: string, source: PictureSource): Promise<Picture | null> {
  const address = resolveAddress(src, source.baseUrl);
  if (!address) return null;
  const server = resolveAddress("/", source.baseUrl);
  const headers: Record<string, string> = {};
  if (source.token && server && address.origin === server.origin)
    headers.authorization = `Bearer ${source.token}`;
  const transport = source.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const response = await transport(address.href, { headers, credentials: "omit" });
  if (!response.ok) return null;
  const blob = await response.blob();
  let data: Uint8Array = new Uint8Array(await blob.arrayBuffer());
  let info = pictureInfo(data);
  if (!info && source.toPng) {
    const png = await source.toPng(blob);
    if (png) {
      data = png;
      info = pictureInfo(png);
    }
  }
  return info ? { ...info, data } : null;
}

/** Every picture by its address; a picture that cannot be fetched or read maps to null. */
export async function fetchPictures(
  addresses: Iterable<string>,
  source: PictureSource,
): Promise<Map<string, Picture | null>> {
  const unique = [...new Set(addresses)];
  const pictures = await Promise.all(
    unique.map((src) => (src === "" ? Promise.resolve(null) : fetchPicture(src, source).catch(() => null))),
  );
  return new Map(unique.map((src, i) => [src, pictures[i] ?? null]));
}
