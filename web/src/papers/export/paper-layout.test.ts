import { describe, expect, it } from "vitest";
import type { JSONContent, PaperDetail, Question } from "@/lib/records";
import type { Paragraph } from "./document-model";
import { doc } from "./fixtures/math-paper";
import { layoutPaper } from "./paper-layout";
import { readPlainContent } from "./plain-content";
import { readRichContent } from "./rich-content";

const formulaOnly: JSONContent = {
  type: "doc",
  content: [{ type: "math", attrs: { latex: "\\frac{1}{2}" } }],
};

function paperWith(question: Partial<Question>, paper: Partial<PaperDetail> = {}): PaperDetail {
  return {
    id: "p",
    title: "小测",
    timeLimit: null,
    totalScore: null,
    status: "draft",
    createdAt: "",
    updatedAt: "",
    sections: [
      {
        id: "s",
        title: "第一部分",
        items: [
          {
            id: "i",
            sectionId: "s",
            questionId: "q",
            score: null,
            question: {
              id: "q",
              type: "short_answer",
              title: doc("题干"),
              answer: null,
              analysis: null,
              categoryId: null,
              difficulty: "easy",
              createdAt: "",
              updatedAt: "",
              ...question,
            },
          },
        ],
      },
    ],
    ...paper,
  };
}

function texts(paragraphs: Paragraph[]): string[] {
  return paragraphs.map((p) => p.runs.map((r) => (r.kind === "text" ? r.text : `[${r.kind}]`)).join(""));
}

describe("layoutPaper", () => {
  it.each([
    ["no description, time limit or score", paperWith({}), ["小测", "题块：1 个"]],
    [
      "a total score of 0",
      paperWith({}, { timeLimit: 45, totalScore: 0 }),
      ["小测", "时长：45 分钟\u3000·\u3000题块：1 个"],
    ],
    ["a blank description", paperWith({}, { description: "" }), ["小测", "题块：1 个"]],
  ])("writes the title block of a paper with %s", (_, paper, expected) => {
    expect(texts(layoutPaper(paper, readPlainContent)).slice(0, expected.length)).toEqual(expected);
  });

  it.each([
    ["a stem of only a formula", { title: formulaOnly }, "1. （无题干）\u3000（简答题 · 0 分）"],
    ["an unknown type", { type: "essay" as Question["type"] }, "1. 题干\u3000（essay · 0 分）"],
  ])("writes the question line of %s", (_, question, expected) => {
    expect(texts(layoutPaper(paperWith(question), readPlainContent))[3]).toBe(expected);
  });

  it.each([
    ["no answers at all", {}, []],
    [
      "only sub-questions' answers",
      {
        subQuestions: [
          {
            id: "x",
            type: "short_answer",
            title: doc("子题"),
            answer: doc("子答案"),
            analysis: doc("子解析"),
          },
        ],
      },
      [],
    ],
    [
      "an explanation but no answer",
      { analysis: doc("因为……") },
      ["", "参考答案与解析", "第一部分", "1. （无答案）", "解析：因为……"],
    ],
    ["an answer that is only a formula", { answer: formulaOnly }, []],
  ] as [string, Partial<Question>, string[]][])(
    "writes the answer part of a paper with %s",
    (_, question, expected) => {
      const paragraphs = layoutPaper(paperWith(question), readPlainContent);
      const breakAt = paragraphs.findIndex((p) => p.pageBreak);
      expect(breakAt === -1 ? [] : texts(paragraphs.slice(breakAt))).toEqual(expected);
    },
  );

  it("keeps formulas, pictures, marks, lists and quotations in the rich layout", () => {
    const title: JSONContent = {
      type: "doc",
      content: [
        formulaOnly,
        {
          type: "paragraph",
          content: [
            { type: "text", text: "粗", marks: [{ type: "bold" }] },
            { type: "text", text: "斜", marks: [{ type: "italic" }, { type: "strike" }] },
            { type: "hardBreak" },
            { type: "text", text: "下一行" },
          ],
        },
        {
          type: "orderedList",
          attrs: { start: 3 },
          content: [
            { type: "listItem", content: [doc("第三项").content?.[0] as JSONContent] },
            {
              type: "listItem",
              content: [
                doc("第四项").content?.[0] as JSONContent,
                {
                  type: "bulletList",
                  content: [{ type: "listItem", content: [doc("要点").content?.[0] as JSONContent] }],
                },
              ],
            },
          ],
        },
        { type: "blockquote", content: [doc("引文").content?.[0] as JSONContent] },
        { type: "image", attrs: { src: "/api/media/a.png", alt: "图", width: 200 } },
        { type: "math", attrs: { latex: "E=mc^2" } },
      ],
    };
    const paragraphs = layoutPaper(paperWith({ title, answer: formulaOnly }), readRichContent);
    const stem = paragraphs.slice(3, 12);
    expect(stem).toMatchObject([
      {
        before: 180,
        runs: [
          { text: "1. ", bold: true },
          { kind: "math", latex: "\\frac{1}{2}" },
        ],
      },
      {
        runs: [
          { text: "粗", bold: true },
          { text: "斜", italics: true, strike: true },
          { text: "下一行", breakBefore: true },
        ],
      },
      { indentLeft: 360, runs: [{ text: "3. 第三项" }] },
      { indentLeft: 360, runs: [{ text: "4. 第四项" }] },
      { indentLeft: 720, runs: [{ text: "• 要点" }] },
      { indentLeft: 360, quote: true, runs: [{ text: "引文" }] },
      { runs: [{ kind: "image", src: "/api/media/a.png", alt: "图", width: 200 }] },
      { displayMath: "E=mc^2", center: true, runs: [] },
      { after: 80, runs: [{ text: "\u3000（简答题 · 0 分）" }] },
    ]);
    expect(texts(paragraphs).slice(-2)).toEqual(["第一部分", "1. [math]"]);
  });
});
