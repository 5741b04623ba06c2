import type { JSONContent } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { parseFastDocument } from "./parse";
import { serializeQuestion } from "./serialize";
import type { StructuredQuestion } from "./structured-question";

const p = (...content: (string | JSONContent)[]): JSONContent => ({
  type: "paragraph",
  content: content.map((part) => (typeof part === "string" ? { type: "text", text: part } : part)),
});
const doc = (...blocks: (string | JSONContent)[]): JSONContent => ({
  type: "doc",
  content: blocks.map((block) => (typeof block === "string" ? p(block) : block)),
});
const formula: JSONContent = { type: "math", attrs: { latex: "x^2" } };
const image: JSONContent = { type: "image", attrs: { src: "/api/media/a.png" } };

const choice: StructuredQuestion = {
  type: "multiple_choice",
  title: doc("下列正确的是", formula),
  options: [
    { label: "A", value: doc(p({ type: "text", text: "甲", marks: [{ type: "bold" }] })), isAnswer: true },
    { label: "B", value: doc(p(image)), isAnswer: false },
    { label: "C", value: doc("丙"), isAnswer: true },
  ],
  answer: doc("AC"),
  analysis: doc("因为", "所以"),
};

const secondPart: StructuredQuestion = {
  type: "short_answer",
  title: doc("第二问"),
  options: [],
  answer: doc("略"),
  analysis: doc("见材料"),
};

const composite: StructuredQuestion = {
  type: "composite",
  title: doc("阅读材料"),
  options: [],
  answer: null,
  analysis: null,
  subQuestions: [
    {
      type: "single_choice",
      title: doc("第一问"),
      options: [{ label: "A", value: doc("甲"), isAnswer: true }],
      answer: doc("A"),
      analysis: null,
    },
    secondPart,
  ],
};

describe("serializeQuestion", () => {
  it("writes the stem, labelled options, the answer and the explanation as marked paragraphs", () => {
    expect(serializeQuestion(choice)).toEqual(
      doc(
        "下列正确的是",
        formula,
        p("A. ", { type: "text", text: "甲", marks: [{ type: "bold" }] }),
        p("B. ", image),
        "C. 丙",
        "答案：AC",
        "解析：因为",
        "所以",
      ),
    );
  });

  it.each<[string, StructuredQuestion, number | undefined, JSONContent]>([
    ["a numbered stem", secondPart, 0, doc("1. 第二问", "答案：略", "解析：见材料")],
    [
      "a missing stem with a number",
      { type: "short_answer", title: null, options: null, answer: null, analysis: null },
      2,
      doc("3. "),
    ],
    [
      "a missing stem without a number",
      { type: "short_answer", title: doc(p()), options: null, answer: doc(p()), analysis: null },
      undefined,
      doc(),
    ],
  ])("%s", (_, question, position, expected) =>
    expect(serializeQuestion(question, position)).toEqual(expected),
  );

  it("numbers the sub-questions of a composite question from 1", () => {
    expect(serializeQuestion(composite)).toEqual(
      doc("阅读材料", "1. 第一问", "A. 甲", "答案：A", "2. 第二问", "答案：略", "解析：见材料"),
    );
  });

  it.each([
    ["a choice question", choice],
    ["a composite question", composite],
  ])("reads %s back as it was", (_, question) => {
    expect(parseFastDocument(serializeQuestion(question))).toEqual(question);
  });

  it("leaves the question unchanged", () => {
    const before = structuredClone(choice);
    serializeQuestion(choice);
    expect(choice).toEqual(before);
  });
});
