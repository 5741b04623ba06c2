import { describe, expect, it, vi } from "vitest";
import { extractRtfPictures } from "./rtf-pictures";

/** Picture bytes that start like the format they claim, long enough to pass for real data. */
function pictureBytes(head: number[], length: number): Uint8Array {
  return Uint8Array.from({ length }, (_, index) => head[index] ?? (index * 37) % 256);
}
const PNG = pictureBytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 300);
const JPEG = pictureBytes([0xff, 0xd8, 0xff, 0xe0], 280);

/** Hex as a word processor writes it: two digits a byte, broken into lines. */
function hexLines(bytes: Uint8Array): string {
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  return hex.replace(/(.{128})/g, "$1\r\n");
}

// A clipboard RTF as a word processor writes it: each picture once as PNG or JPEG (with its
// metadata and a short hex id before the data) and once as a metafile for older readers.
const RTF = [
  "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0 宋体;}}",
  "{\\pard 题干\\par}",
  "{\\*\\shppict{\\pict{\\*\\picprop}\\picscalex100\\picscaley100\\picw529\\pich529\\picwgoal300\\pichgoal300\\pngblip",
  "\\bliptag-1234567{\\*\\blipuid 3fa4d1c2b5e6f708192a3b4c5d6e7f80}",
  `${hexLines(PNG)}}}`,
  "{\\nonshppict{\\pict\\picscalex100\\picw529\\wmetafile8\\picwgoal300",
  `${hexLines(pictureBytes([1, 0, 9, 0], 400))}}}`,
  "{\\pard 选项\\par}",
  "{\\*\\shppict{\\pict\\picw100\\pich100\\jpegblip",
  `${hexLines(JPEG)}}}`,
  // A picture whose data has lost a digit: it is skipped, the others stay.
  "{\\*\\shppict{\\pict\\pngblip",
  `${hexLines(PNG).slice(0, -1)}}}`,
  "}",
].join("\r\n");

describe("extractRtfPictures", () => {
  it("takes each PNG and JPEG picture in order and skips metafiles and broken data", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const pictures = extractRtfPictures(RTF, 1700000000000);
    expect(pictures.map(({ name, type }) => ({ name, type }))).toEqual([
      { name: "word-image-1700000000000-1.png", type: "image/png" },
      { name: "word-image-1700000000000-3.jpg", type: "image/jpeg" },
    ]);
    expect(pictures[0]?.bytes).toEqual(PNG);
    expect(pictures[1]?.bytes).toEqual(JPEG);
    expect(warn).toHaveBeenCalledWith("Word 图片 16 进制转换失败", expect.any(Error));
    warn.mockRestore();
  });

  it.each([
    ["no picture at all", "{\\rtf1 纯文本\\par}"],
    ["a PNG marker with too little data", `{\\pict\\pngblip ${"ab".repeat(200)}}`],
    ["only a metafile", `{\\pict\\wmetafile8 ${"ab".repeat(400)}}`],
  ])("finds nothing in %s", (_case, rtf) => {
    expect(extractRtfPictures(rtf)).toEqual([]);
  });
});
