import type { JSONContent } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { parseFastDocument, parseQuestion } from "./parse";
import type { StructuredQuestion } from "./structured-question";

const p = (...content: (string | JSONContent)[]): JSONContent => ({
  type: "paragraph",
  content: content.map((part) => (typeof part === "string" ? { type: "text", text: part } : part)),
});
const doc = (...blocks: (string | JSONContent)[]): JSONContent => ({
  type: "doc",
  content: blocks.map((block) => (typeof block === "string" ? p(block) : block)),
});
const image: JSONContent = { type: "image", attrs: { src: "/api/media/a.png" } };
const option = (label: string, value: string | null, isAnswer = false) => ({
  label,
  value: value === null ? null : doc(value),
  isAnswer,
});

describe("parseQuestion", () => {
  it.each<[string, (string | JSONContent)[], Partial<StructuredQuestion>]>([
    [
      "two answer letters make a multiple-choice question",
      ["下列正确的是", "A. 甲", "B. 乙", "答案：AB", "解析：都对"],
      {
        type: "multiple_choice",
        title: doc("下列正确的是"),
        options: [option("A", "甲", true), option("B", "乙", true)],
        answer: doc("AB"),
        analysis: doc("都对"),
      },
    ],
    [
      "options with an answer line without letters give single choice, nothing marked",
      ["题干", "A. 甲", "B. 乙", "答案：无"],
      { type: "single_choice", options: [option("A", "甲"), option("B", "乙")], answer: doc("无") },
    ],
    [
      "an image stem and one answer letter, without options, give single choice",
      [p("看图", image), "答案：C"],
      { type: "single_choice", title: doc(p("看图", image)), options: [], answer: doc("C") },
    ],
    [
      "an answer letter without options or image gives short answer",
      ["题干", "答案：B"],
      { type: "short_answer", options: [], answer: doc("B"), analysis: null },
    ],
    [
      "A followed by 、 opens an option; F followed by a full stop opens nothing",
      ["题干", "A、甲", "F. 续"],
      {
        type: "single_choice",
        title: doc("题干"),
        options: [{ label: "A", value: doc("甲", "F. 续"), isAnswer: false }],
      },
    ],
    [
      "a continued option goes to the first option with its letter",
      ["题干", "A. 一", "A. 二", "续行"],
      { options: [{ label: "A", value: doc("一", "续行"), isAnswer: false }, option("A", "二")] },
    ],
    [
      "blocks after the answer join the answer, the explanation marker wins over others",
      ["题干", "答案：", "B", "解析：A. 不对", "因此"],
      { type: "short_answer", answer: doc("B"), analysis: doc("A. 不对", "因此") },
    ],
    [
      "empty blocks are dropped and a leading number is stripped from the stem",
      [p(), "(3)  题干", p(" "), "答案：略"],
      { title: doc("题干"), answer: doc("略") },
    ],
    [
      "nothing gives an empty short answer",
      [],
      { type: "short_answer", title: null, options: [], answer: null },
    ],
  ])("%s", (_, blocks, expected) => {
    expect(parseQuestion(doc(...blocks))).toMatchObject(expected);
  });

  it("accepts a plain text, a single node and a list of nodes", () => {
    expect(parseQuestion("题干").title).toEqual(doc("题干"));
    expect(parseQuestion(p("题干")).title).toEqual(doc("题干"));
    expect(parseQuestion([p("题干"), p("答案：x")]).answer).toEqual(doc("x"));
  });

  it("leaves the given document unchanged", () => {
    const input = doc("1. 题干", "A. 甲", "答案：A");
    const before = structuredClone(input);
    parseQuestion(input);
    expect(input).toEqual(before);
  });
});

describe("parseFastDocument", () => {
  it("gives null for a document without content", () => {
    expect(parseFastDocument(doc(p(), p(" ")))).toBeNull();
    expect(parseFastDocument(null)).toBeNull();
  });

  it("makes two or more numbered groups the sub-questions of a composite question", () => {
    const parsed = parseFastDocument(
      doc("阅读材料", "1. 第一问", "A. 甲", "B. 乙", "答案：B", "(2) 第二问", "答案：略", "解析：见材料"),
    );
    expect(parsed).toMatchObject({ type: "composite", title: doc("阅读材料"), options: [], answer: null });
    expect(parsed?.subQuestions).toEqual([
      {
        type: "single_choice",
        title: doc("第一问"),
        options: [option("A", "甲"), option("B", "乙", true)],
        answer: doc("B"),
        analysis: null,
      },
      { type: "short_answer", title: doc("第二问"), options: [], answer: doc("略"), analysis: doc("见材料") },
    ]);
  });

  it("reads one numbered block as the stem of a single question, without its number", () => {
    const parsed = parseFastDocument(doc("1. 已知集合 A = {1, 2, 3}", "A. {1}", "B. {2, 3}", "答案：B"));
    expect(parsed).toMatchObject({ type: "single_choice", title: doc("已知集合 A = {1, 2, 3}") });
    expect(parsed?.subQuestions).toBeUndefined();
  });

  it("does not open a group at a numbered line that is also an option, answer or explanation", () => {
    const parsed = parseFastDocument(doc("1. 题干", "A. 1. 甲", "答案：1. 略", "解析：2) 见上"));
    expect(parsed).toMatchObject({ type: "single_choice", title: doc("题干"), answer: doc("1. 略") });
  });
});
