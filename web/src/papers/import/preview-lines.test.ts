// @vitest-environment node
import { expect, it } from "vitest";
import type { JSONContent } from "@/lib/records";
import type { StructuredQuestion } from "@/lib/structured-text";
import { parsePaper } from "./paper-grammar";
import { textDocument } from "./paste-fixtures";
import { paperTotal, questionLead, sectionSummary } from "./preview-lines";

const question = (title: JSONContent | null): StructuredQuestion => ({
  type: "short_answer",
  title,
  options: [],
  answer: null,
  analysis: null,
});
const stem = (...content: JSONContent[]): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content }],
});

it.each<[JSONContent | null, string]>([
  [null, "无内容"],
  [
    stem({ type: "text", text: "已知集合" }, { type: "text", text: " A", marks: [{ type: "bold" }] }),
    "已知集合",
  ],
  [stem({ type: "image", attrs: { src: "/api/media/x.png" } }, { type: "text", text: "图" }), "解析中..."],
  [stem({ type: "mathInline", attrs: { latex: "x" } }), "解析中..."],
  [{ type: "doc", content: [] }, "解析中..."],
])("a stem %j leads with %j", (title, lead) => {
  expect(questionLead(question(title))).toBe(lead);
});

it.each<[number, string[], number]>([
  [0, [], 0],
  [3, ["1. 题1", "2. 题2", "3. 题3"], 0],
  [5, ["1. 题1", "2. 题2", "3. 题3"], 2],
])("a section of %i questions shows %j and %i more", (count, lines, rest) => {
  const questions = Array.from({ length: count }, (_, i) =>
    question(stem({ type: "text", text: `题${i + 1}` })),
  );
  expect(sectionSummary({ title: "一、选择", questions })).toMatchObject({ title: "一、选择", count, rest });
  const summary = sectionSummary({ title: "一、选择", questions });
  expect(summary.lines.map((l) => l.text)).toEqual(lines);
  expect(summary.more.map((l) => l.text)).toEqual(["4. 题4", "5. 题5"].slice(0, rest));
});

it("numbers as the paper does and shows each question's type and score, the section's and the paper's", () => {
  const parsed = parsePaper(
    textDocument(["一、判断题（每题2分）", "4. 甲", "二、填空题", "5.（3分）乙", "6. 丙", "补充"]),
  );
  const [judged, blanks] = parsed.sections.map(sectionSummary);
  expect(judged).toMatchObject({ count: 1, score: 2, lines: [{ text: "4. 甲", note: "单选题 · 2 分" }] });
  expect(judged?.note).toContain("正确");
  expect(blanks).toMatchObject({
    score: 3,
    note: null,
    lines: [
      { text: "5. 乙", note: "填空题 · 3 分" },
      { text: "6. 丙", note: "填空题 · 未设分值" },
    ],
  });
  expect(paperTotal(parsed)).toBe("总分：5 分（1 道题未设分值）");
});
