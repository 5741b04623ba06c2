import { describe, expect, it } from "vitest";
import type { JSONContent } from "@/lib/records";
import { allText } from "@/lib/structured-text";
import { parsePaper } from "../paper-grammar";
import { arrangeWordPaper } from "./word-paper";

/** One block per line; "# " makes a heading, as Word's heading styles come in, "$$" a display formula. */
function wordDocument(lines: string[]): JSONContent {
  return {
    type: "doc",
    content: lines.map((line) => {
      if (line.startsWith("# "))
        return { type: "heading", attrs: { level: 1 }, content: [{ type: "text", text: line.slice(2) }] };
      if (line.startsWith("$$")) return { type: "math", attrs: { latex: line.slice(2) } };
      return { type: "paragraph", content: [{ type: "text", text: line }] };
    }),
  };
}

/** The text of a document, with each display formula as "$$" and its TeX. */
function textOf(doc: JSONContent | null): string | null {
  if (doc === null) return null;
  return (doc.content ?? [])
    .map((block) => (block.type === "math" ? `$$${block.attrs?.latex}` : allText([block])))
    .join("");
}

function summary(lines: string[]) {
  return parsePaper(arrangeWordPaper(wordDocument(lines))).sections.map((section) => ({
    title: section.title,
    questions: section.questions.map((q) => ({
      stem: textOf(q.title),
      answer: textOf(q.answer),
      analysis: textOf(q.analysis),
      marked: (q.options ?? []).filter((o) => o.isAnswer).map((o) => o.label),
      subs: (q.subQuestions ?? []).map((s) => textOf(s.title)),
    })),
  }));
}

describe("a printed paper arranged for the grammar", () => {
  it("puts each answer of the key at the end after its own question, by section", () => {
    expect(
      summary([
        "# 期中测验",
        "# 1. 选择题",
        "1. 甲\u3000（单选题 · 5 分）",
        "A. 一",
        "B. 二",
        "# 2. 解答题",
        "1. 已知函数 f(x)。",
        "(1) 求最小值；",
        "(2) 求最大值。",
        "# 参考答案与解析",
        "选择题",
        "1. B",
        "解析：二最大，",
        "$$2>1",
        "解答题",
        "1. (1) 2；(2) 6。",
      ]),
    ).toEqual([
      {
        title: "一、选择题",
        questions: [{ stem: "甲", answer: "B", analysis: "二最大，$$2>1", marked: ["B"], subs: [] }],
      },
      {
        title: "二、解答题",
        questions: [
          {
            stem: "已知函数 f(x)。",
            answer: "(1) 2；(2) 6。",
            analysis: null,
            marked: [],
            subs: ["求最小值；", "求最大值。"],
          },
        ],
      },
    ]);
  });

  it("leaves answers that match no question at the end, where the teacher sees them", () => {
    const arranged = arrangeWordPaper(
      wordDocument(["# 测验", "一、选择题", "1. 甲", "# 参考答案", "1. A", "9. C"]),
    );
    expect((arranged.content ?? []).map((block) => allText([block]))).toEqual([
      "测验",
      "一、选择题",
      "1. 甲",
      "答案：A",
      "参考答案",
      "9. 答案：C",
    ]);
  });

  it.each([
    ["a paper without a key", ["# 测验", "一、选择题", "1. 甲", "答案：A"]],
    ["a key heading before any question", ["# 参考答案", "一、选择题", "1. 甲"]],
  ])("leaves %s as it is", (_name, lines) => {
    const doc = wordDocument(lines);
    expect(arrangeWordPaper(doc)).toEqual(doc);
  });
});
