import type { JSONContent, Question, SubQuestion } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { blankDocument, emptyDocument } from "./content";
import { validateQuestionWrite } from "./contract";
import { questionToWrite } from "./question-write";

const doc = (text: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const stored = (fields: Partial<Question>): Question => ({
  id: "q1",
  type: "short_answer",
  title: doc("题干"),
  answer: null,
  analysis: null,
  categoryId: null,
  difficulty: "medium",
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-01T00:00:00Z",
  ...fields,
});

const sub = (fields: Partial<SubQuestion>): SubQuestion => ({
  id: "s1",
  type: "short_answer",
  title: doc("小题"),
  answer: null,
  ...fields,
});

const base = {
  id: "q1",
  type: "short_answer",
  title: doc("题干"),
  answer: null,
  analysis: null,
  categoryId: null,
  difficulty: "medium",
  options: [],
  tags: [],
  status: "active",
};

describe("questionToWrite", () => {
  it.each<[string, Partial<Question>, Record<string, unknown>]>([
    ["a question without optional keys", {}, base],
    [
      "empty and blank documents, kept as they are",
      { title: emptyDocument(), answer: blankDocument(), analysis: emptyDocument() },
      { ...base, title: emptyDocument(), answer: blankDocument(), analysis: emptyDocument() },
    ],
    [
      "a title that is not a document",
      { title: null as unknown as JSONContent, answer: "答案" as unknown as JSONContent },
      { ...base, title: emptyDocument(), answer: null },
    ],
    [
      "options with a missing value, a null value and a missing isAnswer",
      {
        type: "multiple_choice",
        options: [
          { label: "A" },
          { label: "B", value: null, isAnswer: true },
          { label: "C", value: doc("丙") },
        ],
      },
      {
        ...base,
        type: "multiple_choice",
        options: [
          { label: "A", value: emptyDocument(), isAnswer: false },
          { label: "B", value: emptyDocument(), isAnswer: true },
          { label: "C", value: doc("丙"), isAnswer: false },
        ],
      },
    ],
    ["a null option list", { options: null }, base],
    [
      "tags, category, difficulty and status",
      {
        tags: [
          { kind: "knowledge", value: "函数" },
          { kind: "year", value: "2025" },
        ],
        categoryId: "c1",
        categoryName: "数学",
        difficulty: "hard",
        status: "archived",
      },
      {
        ...base,
        tags: [
          { kind: "knowledge", value: "函数" },
          { kind: "year", value: "2025" },
        ],
        categoryId: "c1",
        difficulty: "hard",
        status: "archived",
      },
    ],
    [
      "sub-questions with their explanation under either key",
      {
        type: "composite",
        subQuestions: [
          sub({ id: "s1", analysis: doc("解析一") }),
          sub({ id: "s2", content: doc("解析二") }),
          sub({ id: "s3", analysis: doc("新"), content: doc("旧") }),
          sub({ id: "s4", analysis: null, content: null, difficulty: "easy" }),
        ],
      },
      {
        ...base,
        type: "composite",
        subQuestions: [
          {
            id: "s1",
            type: "short_answer",
            title: doc("小题"),
            answer: null,
            analysis: doc("解析一"),
            options: null,
          },
          {
            id: "s2",
            type: "short_answer",
            title: doc("小题"),
            answer: null,
            analysis: doc("解析二"),
            options: null,
          },
          {
            id: "s3",
            type: "short_answer",
            title: doc("小题"),
            answer: null,
            analysis: doc("新"),
            options: null,
          },
          {
            id: "s4",
            type: "short_answer",
            title: doc("小题"),
            answer: null,
            analysis: null,
            options: null,
            difficulty: "easy",
          },
        ],
      },
    ],
    [
      "a choice sub-question whose options lack values",
      {
        type: "composite",
        subQuestions: [
          sub({ type: "single_choice", options: [{ label: "A", isAnswer: true }, { label: "B" }] }),
        ],
      },
      {
        ...base,
        type: "composite",
        subQuestions: [
          {
            id: "s1",
            type: "single_choice",
            title: doc("小题"),
            answer: null,
            analysis: null,
            options: [
              { label: "A", value: emptyDocument(), isAnswer: true },
              { label: "B", value: emptyDocument(), isAnswer: false },
            ],
          },
        ],
      },
    ],
  ])("of %s", (_name, fields, expected) => {
    const write = questionToWrite(stored(fields));
    expect(write).toEqual(expected);
    expect(validateQuestionWrite(write)).toEqual([]);
  });

  it("copies the documents, so changing the body leaves the stored question alone", () => {
    const question = stored({ type: "single_choice", options: [{ label: "A", value: doc("甲") }] });
    const write = questionToWrite(question);
    write.title.content?.push({ type: "image", attrs: { src: "/m/1.png" } });
    write.options?.[0]?.value.content?.pop();
    expect(question.title).toEqual(doc("题干"));
    expect(question.options?.[0]?.value).toEqual(doc("甲"));
  });
});
