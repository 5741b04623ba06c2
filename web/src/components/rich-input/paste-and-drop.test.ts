import { freePort } from "@varnel/test-support/processes";
import { describe, expect, it, vi } from "vitest";
import { createMediaClient } from "@/lib/media";
import { wordPasteHtml } from "./paste-and-drop";

const WORD_HTML =
  '<html xmlns:o="urn:schemas-microsoft-com:office:office"><body><!--StartFragment-->' +
  '<p class="MsoNormal">题干<img src="file:///C:/t/clip_image001.png"></p><p>&nbsp;</p></body></html>';
const RTF_WITH_PICTURE = `{\\rtf1{\\pict\\pngblip ${"89504e47".repeat(80)}}}`;

describe("wordPasteHtml", () => {
  it("cleans without uploading when the RTF holds no picture", async () => {
    const uploads = vi.fn();
    const media = { ...createMediaClient({ baseUrl: "http://127.0.0.1:9" }), uploadImage: uploads };
    expect(await wordPasteHtml(media, WORD_HTML, "{\\rtf1 题干\\par}")).toBe('<p class="MsoNormal">题干</p>');
    expect(uploads).not.toHaveBeenCalled();
  });

  it("inserts the pasted HTML unchanged when a picture cannot be uploaded", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    // Nothing listens on a fresh free port: the upload fails to connect.
    const media = createMediaClient({ baseUrl: `http://127.0.0.1:${await freePort()}` });
    expect(await wordPasteHtml(media, WORD_HTML, RTF_WITH_PICTURE)).toBe(WORD_HTML);
    expect(warn).toHaveBeenCalledWith("Word 内容粘贴处理失败，按原样插入", expect.any(Error));
    warn.mockRestore();
  });
});
