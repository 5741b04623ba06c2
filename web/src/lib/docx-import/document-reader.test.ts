// @vitest-environment node
/// <reference types="node" />
// The Word reader on documents a real word processor wrote: LibreOffice converts the flat ODT
// fixture to .docx. Variants of that file carry what LibreOffice does not write (an old equation
// object, an equation structure the reader does not know, a chart, a footnote); bad files are refused.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { JSONContent } from "@/lib/records";
import { type DocxContent, readDocx, WARNINGS } from "./document-reader";
import { READ_FAILURES } from "./package";

const run = promisify(execFile);
// A first conversion starts LibreOffice from nothing, on a machine other builds share.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 180_000 });

let folder: string;
let docx: Uint8Array;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "varnel-docx-import-"));
  const fixture = new URL("./fixtures/paper.fodt", import.meta.url).pathname;
  await run(
    "soffice",
    [
      `-env:UserInstallation=file://${join(folder, "profile")}`,
      "--headless",
      "--convert-to",
      "docx",
      "--outdir",
      folder,
      fixture,
    ],
    { timeout: 170_000 },
  );
  docx = new Uint8Array(readFileSync(join(folder, "paper.docx")));
});

afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** A block as one line: marks as light markup, formulas as TeX, pictures by their bytes. */
function line(block: JSONContent): string {
  const inline = (node: JSONContent): string => {
    if (node.type === "text") {
      let text = node.text ?? "";
      for (const mark of node.marks ?? []) {
        if (mark.type === "bold") text = `**${text}**`;
        else if (mark.type === "italic") text = `_${text}_`;
        else if (mark.type === "underline") text = `<u>${text}</u>`;
        else if (mark.type === "code") text = `\`${text}\``;
      }
      return text;
    }
    if (node.type === "mathInline") return `$${node.attrs?.latex}$`;
    if (node.type === "hardBreak") return "↵";
    return (node.content ?? []).map(inline).join("");
  };
  if (block.type === "math") return `$$${block.attrs?.latex}$$`;
  if (block.type === "image") {
    const src = String(block.attrs?.src);
    return `picture ${src.slice(0, src.indexOf(","))} width ${block.attrs?.width}`;
  }
  const prefix = block.type === "heading" ? `h${block.attrs?.level} ` : "";
  return prefix + (block.content ?? []).map(inline).join("");
}

function lines(content: DocxContent): string[] {
  return (content.doc.content ?? []).map(line);
}

/** The fixture with its body's XML changed, and parts added. */
function variant(change: (documentXml: string) => string, parts: Record<string, string> = {}): Uint8Array {
  const files = unzipSync(docx);
  files["word/document.xml"] = strToU8(change(strFromU8(files["word/document.xml"] as Uint8Array)));
  for (const [name, xml] of Object.entries(parts)) files[name] = strToU8(xml);
  return zipSync(files);
}

describe("a document LibreOffice wrote", () => {
  it("reads paragraphs, formatting, numbering, formulas, the picture and the table in order", () => {
    const progress: [number, number][] = [];
    const content = readDocx(docx, (done, total) => progress.push([done, total]));
    expect(lines(content)).toEqual([
      "h1 2026 学年期中数学测验",
      "一、选择题",
      "1. 方程 $x^2=4$ 的解是（ ）",
      "A. **2**",
      "B. _-2_",
      "C. ±2",
      "答案：C",
      "2. 水的化学式是 H₂O，面积单位 cm²，<u>下划线</u>。如图：",
      "picture data:image/png;base64 width 151",
      "$$\\frac{1}{x}$$",
      "`［EMF 图片，无法显示］`",
      "二、解答题",
      "1. 求函数的最小值。",
      "(1) 第一问；",
      "(2) 第二问。",
      "1. 下列数中最大的是（ ）",
      "A. 0",
      "B. 1",
      "x\u3000\u30001",
      "y\u3000\u30003",
      "",
    ]);
    expect(content.warnings).toEqual([{ paragraph: 11, message: WARNINGS.unsupportedPicture("EMF") }]);
    expect([content.formulas, content.pictures]).toEqual([2, 1]);
    expect(progress.at(-1)).toEqual([content.paragraphs, content.paragraphs]);

    // The picture is the stored file, byte for byte.
    const picture = (content.doc.content ?? []).find((block) => block.type === "image");
    const src = String(picture?.attrs?.src);
    const stored = unzipSync(docx)["word/media/image1.png"] as Uint8Array;
    expect(Buffer.from(src.slice(src.indexOf(",") + 1), "base64").equals(Buffer.from(stored))).toBe(true);
  });

  it("keeps what does not convert visible and lists it with its paragraph", () => {
    const changed = variant(
      (xml) =>
        xml
          // An old equation-editor object whose preview is the document's picture.
          .replace(
            "<w:t>答案：</w:t>",
            '<w:t>答案：</w:t></w:r><w:r><w:object><v:shape style="width:30pt;height:15pt"><v:imagedata r:id="rId2" o:title=""/></v:shape><o:OLEObject Type="Embed" ProgID="Equation.DSMT4" ShapeID="_x0000_i1025" r:id="rIdOle"/></w:object>',
          )
          // An equation structure the reader does not know.
          .replace("<m:f>", "<m:foo><m:r><m:t>?</m:t></m:r></m:foo><m:f>")
          // A chart (no picture behind it) and a footnote.
          .replace(
            "<w:t>C. ±2</w:t></w:r>",
            '<w:t>C. ±2</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id="rId99"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r><w:r><w:footnoteReference w:id="2"/></w:r>',
          ),
      {
        "word/footnotes.xml":
          '<w:footnotes xmlns:w="w"><w:footnote w:id="2"><w:p><w:r><w:t>取近似值</w:t></w:r></w:p></w:footnote></w:footnotes>',
      },
    );
    const content = readDocx(changed);
    const all = lines(content);
    expect(all).toContain("答案：");
    expect(all).toContain("`［公式：?1x］`");
    expect(all).toContain("C. ±2`［图表或图形，无法导入］``［注：取近似值］`");
    // The equation object's preview is the document's picture, shown again where the object stood.
    expect(all.filter((l) => l.startsWith("picture")).length).toBe(2);
    expect(content.warnings).toEqual([
      { paragraph: 6, message: WARNINGS.drawing },
      { paragraph: 7, message: WARNINGS.oleFormula },
      { paragraph: 10, message: WARNINGS.formulaFailed },
      { paragraph: 11, message: WARNINGS.unsupportedPicture("EMF") },
    ]);
  });
});

describe("files that are not a readable Word document", () => {
  const compoundFile = (streamName: string) => {
    const bytes = new Uint8Array(2048);
    bytes.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
    for (const [i, c] of [...streamName].entries()) bytes.set([c.charCodeAt(0), 0], 1024 + 2 * i);
    return bytes;
  };
  const cases: [string, () => Uint8Array, string][] = [
    ["a PDF renamed .docx", () => strToU8("%PDF-1.7\n1 0 obj\n"), READ_FAILURES.pdf],
    ["an old .doc renamed .docx", () => compoundFile("WordDocument"), READ_FAILURES.oldWord],
    ["a password-protected document", () => compoundFile("EncryptedPackage"), READ_FAILURES.encrypted],
    ["plain text", () => strToU8("1. 题目"), READ_FAILURES.notWord],
    [
      "a zip without a Word body",
      () => zipSync({ "xl/workbook.xml": strToU8("<workbook/>") }),
      READ_FAILURES.notWord,
    ],
    ["a cut-off file", () => docx.slice(0, docx.length >> 1), READ_FAILURES.corrupt],
    ["a body that is not XML", () => variant((xml) => xml.replace("</w:body>", "")), READ_FAILURES.corrupt],
    [
      "a file over 50 MB",
      () => new Uint8Array(50 * 1024 * 1024 + 1).fill(0x50, 0, 1),
      READ_FAILURES.tooLarge,
    ],
    [
      "an entry that would inflate past the limit",
      () => {
        // The central directory's entry for the body declares 1 GB once inflated.
        const bytes = docx.slice();
        const view = new DataView(bytes.buffer);
        for (let at = bytes.length - 22; at > 0; at -= 1) {
          if (view.getUint32(at, true) !== 0x02014b50) continue;
          const nameLength = view.getUint16(at + 28, true);
          const name = strFromU8(bytes.subarray(at + 46, at + 46 + nameLength));
          if (name === "word/document.xml") view.setUint32(at + 24, 1024 * 1024 * 1024, true);
        }
        return bytes;
      },
      READ_FAILURES.bomb,
    ],
  ];
  it.each(cases)("refuses %s with its message", (_name, make, message) => {
    expect(() => readDocx(make())).toThrow(message);
  });
});
