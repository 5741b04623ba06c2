// A proposal's images, given as data URLs, moved into the server's media store one after the other.

export type ImageUpload = (file: Blob, name: string) => Promise<{ url: string }>;
export type ProposalImage = { name?: string; dataUrl: string };

export const UPLOAD_UNAVAILABLE = "图片上传不可用，请重试。";
const NOT_A_DATA_URL = "图片数据不是有效的 data URL";

type DecodedData = { mediaType: string | null; bytes: Uint8Array<ArrayBuffer> };

/** "data:" [media type] [";base64"] "," data; null for anything else. */
export function decodeDataUrl(address: string): DecodedData | null {
  const match = /^data:([^,;]*(?:;[^,;=]+=[^,;]*)*)?(;base64)?,(.*)$/s.exec(address);
  if (!match) return null;
  const mediaType = match[1] ? (match[1].split(";")[0] ?? "") : "";
  const data = match[3] ?? "";
  try {
    if (match[2]) {
      const binary = atob(data);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return { mediaType: mediaType || null, bytes };
    }
    return { mediaType: mediaType || null, bytes: new TextEncoder().encode(decodeURIComponent(data)) };
  } catch {
    return null;
  }
}

function imageFailure(image: ProposalImage, cause: unknown): Error {
  const message = cause instanceof Error ? cause.message : String(cause);
  const size = Math.round(image.dataUrl.length / 1024);
  return new Error(`题目图片上传失败（${image.name || "未命名"}，约 ${size}KB）：${message}`, { cause });
}

/** The uploaded addresses in order; the first failure ends the run (earlier uploads stay). */
export async function uploadImages(
  images: ProposalImage[],
  upload: ImageUpload | undefined,
): Promise<string[]> {
  if (images.length === 0) return [];
  if (!upload) throw new Error(UPLOAD_UNAVAILABLE);
  const urls: string[] = [];
  for (const image of images) {
    try {
      const decoded = decodeDataUrl(image.dataUrl);
      if (!decoded) throw new Error(NOT_A_DATA_URL);
      const type = decoded.mediaType ?? "image/png";
      const name = image.name || "question-image";
      const file = new File([decoded.bytes], name, { type });
      urls.push((await upload(file, name)).url);
    } catch (error) {
      throw imageFailure(image, error);
    }
  }
  return urls;
}
