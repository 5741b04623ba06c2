// @vitest-environment node
import { Packer } from "docx";
import { beforeAll, describe, expect, it } from "vitest";
import { docxParts, type ReadParagraph, readParagraphs } from "./fixtures/docx-reader";
import { mathPaper, SAMPLE_TITLE } from "./fixtures/math-paper";
import { buildPaperDocument } from "./paper-document";

let parts: Record<string, string>;
let paragraphs: ReadParagraph[];

beforeAll(async () => {
  const paper = { ...mathPaper(), description: "闭卷 & 不可使用计算器" };
  parts = docxParts(
    new Uint8Array(await Packer.toBuffer(await buildPaperDocument(paper, { kind: "plain" }))),
  );
  paragraphs = readParagraphs(parts["word/document.xml"] ?? "");
});

function find(text: string, from = 0): ReadParagraph {
  const found = paragraphs.slice(from).find((p) => p.text === text);
  if (!found)
    throw new Error(`no paragraph ${JSON.stringify(text)} in ${paragraphs.map((p) => p.text).join(" | ")}`);
  return found;
}

describe("the plain Word document of the sample paper", () => {
  it("carries the document settings", () => {
    const core = parts["docProps/core.xml"] ?? "";
    expect(core).toContain("<dc:creator>Varnel</dc:creator>");
    expect(core).toContain(`<dc:title>${SAMPLE_TITLE}</dc:title>`);
    expect(core).toContain("<dc:description>闭卷 &amp; 不可使用计算器</dc:description>");
    const defaults =
      /<w:docDefaults>[\s\S]*<\/w:docDefaults>/.exec(parts["word/styles.xml"] ?? "")?.[0] ?? "";
    expect(defaults).toMatch(/<w:rFonts w:ascii="宋体"[^>]*w:eastAsia="宋体"/);
    expect(defaults).toContain('<w:sz w:val="22"/>');
    expect(defaults).toMatch(/<w:spacing w:line="320" w:lineRule="auto"\/>/);
    expect(parts["word/document.xml"]).not.toContain("<w:drawing>");
  });

  it("writes the title block", () => {
    expect(paragraphs.slice(0, 3)).toMatchObject([
      { style: "Title", align: "center", after: 160, runs: [{ text: SAMPLE_TITLE, bold: true }] },
      { align: "center", after: 100, runs: [{ text: "闭卷 & 不可使用计算器", color: "555555" }] },
      {
        align: "center",
        after: 260,
        runs: [{ text: "时长：120 分钟\u3000·\u3000总分：50 分\u3000·\u3000题块：3 个", color: "666666" }],
      },
    ]);
  });

  it.each([
    [
      "a section heading",
      "1. 选择题（每题 5 分，共 20 分）",
      {
        style: "Heading1",
        before: 260,
        after: 100,
        runs: [{ text: "1. 选择题（每题 5 分，共 20 分）", bold: true, size: 28 }],
      },
    ],
    [
      "a question with its type and score",
      "2. 函数 f(x) = √(x − 1) 的定义域是（ ）\u3000（单选题 · 5 分）",
      {
        before: 180,
        after: 80,
        runs: [
          { text: "2. ", bold: true },
          { text: "函数 f(x) = √(x − 1) 的定义域是（ ）", bold: false },
          { text: "\u3000（单选题 · 5 分）", color: "666666", size: 18 },
        ],
      },
    ],
    [
      "an option",
      "E. f(x) = 2x，g(t) = 2t",
      {
        left: 480,
        hanging: 240,
        after: 60,
        runs: [{ text: "E. ", bold: true }, { text: "f(x) = 2x，g(t) = 2t" }],
      },
    ],
    [
      "a sub-question",
      "（2）若 f(x) 在 (−∞, 2] 上单调递减，求 a 的取值范围。",
      {
        left: 480,
        before: 60,
        runs: [{ text: "（2）", bold: true }, { text: "若 f(x) 在 (−∞, 2] 上单调递减，求 a 的取值范围。" }],
      },
    ],
    [
      "the composite question's score",
      "1. 已知函数 f(x) = x² − 2ax + 3。\u3000（综合题 · 20 分）",
      { before: 180 },
    ],
  ])("writes %s", (_, text, expected) => expect(find(text)).toMatchObject(expected));

  it("puts the answers after a page break, by section, each with its explanation", () => {
    const breakAt = paragraphs.findIndex((p) => p.pageBreak);
    expect(breakAt).toBeGreaterThan(0);
    const answers = paragraphs.slice(breakAt + 1);
    expect(answers.map((p) => p.text)).toEqual([
      "参考答案与解析",
      "选择题（每题 5 分，共 20 分）",
      "1. B",
      "解析：交集是两个集合共有的元素，即 2 和 3。",
      "2. B",
      "解析：被开方数非负，x − 1 ≥ 0，所以 x ≥ 1。",
      "3. B",
      "4. BE",
      "解析：B 中两函数定义域均为 R 且对应关系相同；E 中只是自变量字母不同。",
      "填空题（每题 5 分，共 10 分）",
      "1. 8",
      "2. −1",
      "解析：配方得 y = (x − 2)² − 1。",
      "解答题（共 20 分）",
      "1. (1) 最小值 2，最大值 6；(2) a ≥ 2。",
      "解析：对称轴为 x = a，结合二次函数图像分析即可。",
    ]);
    expect(answers.slice(0, 5)).toMatchObject([
      { style: "Heading1", after: 160, runs: [{ text: "参考答案与解析", bold: true, size: 30 }] },
      {
        style: "Heading2",
        before: 180,
        after: 80,
        runs: [{ text: "选择题（每题 5 分，共 20 分）", bold: true }],
      },
      {
        before: 80,
        runs: [
          { text: "1. ", bold: true },
          { text: "B", bold: false },
        ],
      },
      {
        left: 360,
        after: 80,
        runs: [{ text: "解析：交集是两个集合共有的元素，即 2 和 3。", color: "444444" }],
      },
      { before: 80 },
    ]);
  });
});
