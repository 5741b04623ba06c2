import { describe, expect, it } from "vitest";
import type { Category, JSONContent } from "@/lib/records";
import {
  type ComparableQuestion,
  type ComparedField,
  compareQuestionFields,
  EMPTY_FIELD,
} from "./conflict-fields";

const doc = (text: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const categories: Category[] = [
  { id: "c1", name: "函数", parentId: null, sortOrder: 1, updatedAt: "" },
  { id: "c2", name: "数列", parentId: null, sortOrder: 2, updatedAt: "" },
];

const base: ComparableQuestion = {
  title: doc("已知函数 f(x)"),
  answer: doc("A"),
  analysis: doc("代入即可"),
  options: [
    { label: "A", value: doc("1"), isAnswer: true },
    { label: "B", value: doc("2"), isAnswer: false },
  ],
  tags: [
    { kind: "knowledge", value: "函数" },
    { kind: "year", value: "2024" },
  ],
  categoryId: "c1",
  difficulty: "medium",
};

describe("compareQuestionFields", () => {
  it.each<[string, Partial<ComparableQuestion>, ComparedField[]]>([
    ["nothing changed", {}, []],
    ["the stem", { title: doc("已知函数 g(x)") }, ["title"]],
    [
      "a formula in the stem",
      { title: { type: "doc", content: [{ type: "mathInline", attrs: { latex: "x^2" } }] } },
      ["title"],
    ],
    [
      "which option is right",
      {
        options: [
          { label: "A", value: doc("1"), isAnswer: false },
          { label: "B", value: doc("2"), isAnswer: true },
        ],
      },
      ["options"],
    ],
    [
      "an option's text",
      {
        options: [
          { label: "A", value: doc("1"), isAnswer: true },
          { label: "B", value: doc("3") },
        ],
      },
      ["options"],
    ],
    ["the answer emptied", { answer: null }, ["answer"]],
    ["the explanation", { analysis: doc("画图") }, ["analysis"]],
    ["a tag added", { tags: [...(base.tags ?? []), { kind: "source", value: "期中" }] }, ["tags"]],
    ["the category", { categoryId: "c2" }, ["category"]],
    ["to no category", { categoryId: null }, ["category"]],
    ["the difficulty", { difficulty: "hard" }, ["difficulty"]],
    [
      "several at once",
      { difficulty: "easy", title: doc("新题干"), tags: [] },
      ["title", "tags", "difficulty"],
    ],
  ])("marks only what differs: %s", (_name, change, expected) => {
    const rows = compareQuestionFields(base, { ...base, ...change }, categories);
    expect(rows.map((row) => row.field)).toEqual([
      "title",
      "options",
      "answer",
      "analysis",
      "tags",
      "category",
      "difficulty",
    ]);
    expect(rows.filter((row) => row.differs).map((row) => row.field)).toEqual(expected);
  });

  it("shows each side as the user reads it", () => {
    const theirs: ComparableQuestion = {
      ...base,
      answer: null,
      categoryId: "gone",
      difficulty: "hard",
      options: [
        {
          label: "A",
          value: {
            type: "doc",
            content: [{ type: "paragraph", content: [{ type: "mathInline", attrs: { latex: "\\frac12" } }] }],
          },
          isAnswer: true,
        },
      ],
    };
    const byField = Object.fromEntries(
      compareQuestionFields(base, theirs, categories).map((row) => [row.field, row]),
    );
    expect(byField.options).toMatchObject({ mine: "A. 1（正确）\nB. 2", theirs: "A. $\\frac12$（正确）" });
    expect(byField.answer).toMatchObject({ mine: "A", theirs: EMPTY_FIELD });
    expect(byField.tags).toMatchObject({ mine: "知识点：函数\n年份：2024", differs: false });
    expect(byField.category).toMatchObject({ mine: "函数", theirs: "未知分类（gone）" });
    expect(byField.difficulty).toMatchObject({ mine: "中等", theirs: "困难" });
  });
});
