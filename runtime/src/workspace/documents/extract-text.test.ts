import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { extractDocumentText } from "./extract-text";

const MB = 1024 * 1024;

/** A PDF too broken for pdf.js, so the plain reader inflates its streams. */
const brokenPdf = (streams: Buffer[]): Buffer =>
  Buffer.concat(
    streams.flatMap((stream, index) => [
      Buffer.from(`${index + 1} 0 obj\n<< /Filter /FlateDecode >>\nstream\n`, "latin1"),
      stream,
      Buffer.from("\nendstream\nendobj\n", "latin1"),
    ]),
  );

const blanks = (megabytes: number) => deflateSync(Buffer.alloc(megabytes * MB, 0x20));
const blanks43 = blanks(43);

describe("PDFs read by the plain reader", () => {
  it("reads text from the streams", async () => {
    const text = await extractDocumentText(".pdf", brokenPdf([deflateSync("BT (Hello) Tj ET")]));
    expect(text).toBe("Hello");
  });

  it.each([
    ["one stream inflating past its cap", () => [blanks(65)]],
    ["streams that together inflate past the document's cap", () => [blanks43, blanks43, blanks43]],
  ])("refuses %s", async (_, streams) => {
    const data = brokenPdf(streams());
    await expect(extractDocumentText(".pdf", data)).rejects.toThrow(/压缩炸弹/);
  });
});
