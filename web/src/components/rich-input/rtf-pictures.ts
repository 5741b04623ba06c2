// The pictures a word processor puts on the clipboard as RTF beside its HTML: the HTML only points
// at local files ("file://"), the RTF holds the bytes, hex-encoded inside each \pict group.

export type RtfPicture = { name: string; type: "image/png" | "image/jpeg"; bytes: Uint8Array<ArrayBuffer> };

/** The shortest hex run taken for picture data; control words and ids are far shorter. */
const PICTURE_HEX = /[0-9a-fA-F]{500,}/;

function hexToBytes(hex: string): Uint8Array<ArrayBuffer> {
  if (hex.length % 2 !== 0) throw new Error(`奇数个 16 进制数字（${hex.length}）`);
  const bytes = new Uint8Array(hex.length / 2);
  for (let index = 0; index < bytes.length; index += 1) {
    const byte = Number.parseInt(hex.slice(index * 2, index * 2 + 2), 16);
    if (Number.isNaN(byte)) throw new Error(`无效的 16 进制数字：${hex.slice(index * 2, index * 2 + 2)}`);
    bytes[index] = byte;
  }
  return bytes;
}

/**
 * The PNG and JPEG pictures of an RTF text, in order. Each piece after a `\pict` is one candidate:
 * `\jpegblip` marks a JPEG, `\pngblip` or `\pichmeta` a PNG, anything else (metafiles) is skipped.
 * A picture whose data cannot be decoded is logged and left out.
 */
export function extractRtfPictures(rtf: string, now: number = Date.now()): RtfPicture[] {
  const pictures: RtfPicture[] = [];
  rtf.split("\\pict").forEach((piece, index) => {
    let extension: "jpg" | "png";
    if (piece.includes("\\jpegblip")) extension = "jpg";
    else if (piece.includes("\\pngblip") || piece.includes("\\pichmeta")) extension = "png";
    else return;
    const hex = PICTURE_HEX.exec(piece.replace(/\s+/g, ""))?.[0];
    if (hex === undefined) return;
    try {
      pictures.push({
        name: `word-image-${now}-${index}.${extension}`,
        type: extension === "jpg" ? "image/jpeg" : "image/png",
        bytes: hexToBytes(hex),
      });
    } catch (error) {
      console.warn("Word 图片 16 进制转换失败", error);
    }
  });
  return pictures;
}

export function pictureFile(picture: RtfPicture): File {
  return new File([picture.bytes], picture.name, { type: picture.type });
}
