import { describe, expect, it } from "vitest";
import {
  contentToDisplayLine,
  contentToPlainText,
  type JSONContent,
  textToContentDocument,
  toContentDocument,
} from "./content";

const text = (value: string, marks?: JSONContent["marks"]): JSONContent =>
  marks ? { type: "text", text: value, marks } : { type: "text", text: value };
const paragraph = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });

describe("contentToPlainText", () => {
  it.each<[string, unknown, string]>([
    ["null", null, ""],
    ["an empty string", "", ""],
    ["a string, unchanged", "  a  b ", "  a  b "],
    ["the empty document", doc(), ""],
    ["the blank document", doc({ type: "paragraph" }), ""],
    [
      "a bold run then a plain run",
      doc(paragraph(text("加粗", [{ type: "bold" }]), text("正文"))),
      "加粗 正文",
    ],
    ["two one-word paragraphs", doc(paragraph(text("一")), paragraph(text("二"))), "一 二"],
    ["only a formula", doc({ type: "math", attrs: { latex: "x^2" } }), ""],
    ["only an image", doc({ type: "image", attrs: { src: "/a.png" } }), ""],
    [
      "an inline formula between words",
      doc(paragraph(text("求"), { type: "mathInline" }, text("值"))),
      "求 值",
    ],
    ["a hard break", doc(paragraph(text("上"), { type: "hardBreak" }, text("下"))), "上 下"],
    [
      "a hard break among parts joined without spaces",
      { type: "tableCell", content: [text("上"), { type: "hardBreak" }, text("下")] },
      "上 下",
    ],
    ["a formula that carries text", doc({ type: "math", text: "x^2", attrs: { latex: "x^2" } }), ""],
    ["an image with a caption child", doc({ type: "image", content: [text("图一")] }), ""],
    ["a nested string", doc(paragraph(text("甲")), "乙" as unknown as JSONContent), "甲 乙"],
    ["a number", 3, ""],
    ["runs of white space", doc(paragraph(text(" a \n\t b "))), "a b"],
    [
      "a nested list",
      doc(
        { type: "bulletList", content: [{ type: "listItem", content: [paragraph(text("甲"))] }] },
        paragraph(text("乙")),
      ),
      "甲 乙",
    ],
  ])("of %s", (_name, value, expected) => {
    expect(contentToPlainText(value)).toBe(expected);
  });

  it("joins children of unknown containers without a space", () => {
    expect(contentToPlainText({ type: "custom", content: [text("a"), text("b")] })).toBe("ab");
  });
});

describe("toContentDocument", () => {
  const node = paragraph(text("x"));
  it.each<[string, unknown, JSONContent | null]>([
    ["null", null, null],
    ["undefined", undefined, null],
    ["an empty string", "", null],
    ["a string", " a ", doc(paragraph(text(" a ")))],
    ["an array of nodes", [node], doc(node)],
    ["a single node", node, doc(node)],
  ])("of %s", (_name, value, expected) => {
    expect(toContentDocument(value)).toEqual(expected);
  });

  it("returns a document itself", () => {
    const original = doc(node);
    expect(toContentDocument(original)).toBe(original);
  });
});

describe("textToContentDocument", () => {
  it("gives null for blank lines only", () => {
    expect(textToContentDocument("\n  \r\n\t\n")).toBeNull();
  });

  it("makes one trimmed paragraph per line, at LF or CR LF", () => {
    expect(textToContentDocument("  第一行  \r\n第二行\n\n")).toEqual(
      doc(paragraph(text("第一行")), paragraph(text("第二行"))),
    );
  });
});

describe("contentToDisplayLine", () => {
  const t = (text: string): JSONContent => ({ type: "text", text });
  const p = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
  const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });
  const inline = (latex: string): JSONContent => ({ type: "mathInline", attrs: { latex } });
  it.each<[string, unknown, string]>([
    [
      "an inline formula between Chinese text",
      doc(p(t("若"), inline("x^2=9"), t("，则 x 的值是"))),
      "若 $x^2=9$，则 x 的值是",
    ],
    ["a formula alone", doc(p(inline(" \\pm 3 "))), "$\\pm 3$"],
    [
      "a block formula and a picture",
      doc(
        p(t("如图")),
        { type: "image", attrs: { src: "/a.png" } },
        { type: "math", attrs: { latex: "a+b" } },
      ),
      "如图 [图片] $a+b$",
    ],
    ["a formula without source leaves nothing", doc(p(t("甲"), inline(""), t("乙"))), "甲乙"],
    [
      "marked runs join without a space",
      doc(p(t("已知"), { type: "text", text: "单位圆", marks: [{ type: "bold" }] })),
      "已知单位圆",
    ],
    ["paragraphs join with one space", doc(p(t("第一行")), p(t(" 第二行 "))), "第一行 第二行"],
    ["a string unchanged", "已知", "已知"],
    ["nothing", null, ""],
  ])("%s", (_, value, line) => {
    expect(contentToDisplayLine(value)).toBe(line);
  });
});
