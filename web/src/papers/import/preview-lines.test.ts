import { expect, it } from "vitest";
import type { JSONContent } from "@/lib/records";
import type { StructuredQuestion } from "@/lib/structured-text";
import { questionLead, sectionSummary } from "./preview-lines";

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
  expect(sectionSummary({ title: "一、选择", questions })).toEqual({ title: "一、选择", count, lines, rest });
});
