import { describe, expect, it } from "vitest";
import { checkDraft, normalizeDraft } from "./draft-question";

const codes = (value: unknown, allowed?: string[]) =>
  checkDraft(normalizeDraft(value), allowed).map((issue) => `${issue.severity}:${issue.code}`);

describe("draft checks", () => {
  it.each([
    [
      "a complete single choice",
      {
        type: "single_choice",
        title: "t",
        options: [
          { label: "A", text: "a", isAnswer: true },
          { label: "B", text: "b" },
        ],
      },
      [],
    ],
    [
      "answer letters mark the options",
      {
        type: "multiple_choice",
        title: "t",
        options: [
          { label: "A", text: "a" },
          { label: "B", text: "b" },
          { label: "C", text: "c" },
        ],
        answer: "AC",
      },
      [],
    ],
    [
      "no marked answer",
      {
        type: "single_choice",
        title: "t",
        options: [
          { label: "A", text: "a" },
          { label: "B", text: "b" },
        ],
      },
      ["error:missing_answer"],
    ],
    [
      "two answers on a single choice",
      {
        type: "single_choice",
        title: "t",
        options: [
          { label: "A", text: "a", isAnswer: true },
          { label: "B", text: "b", isAnswer: true },
        ],
      },
      ["error:multiple_answers"],
    ],
    [
      "one option",
      { type: "single_choice", title: "t", options: [{ label: "A", text: "a", isAnswer: true }] },
      ["error:too_few_options"],
    ],
    [
      "duplicate labels and an empty option",
      {
        type: "single_choice",
        title: "t",
        options: [
          { label: "A", text: "a", isAnswer: true },
          { label: "A", text: "" },
        ],
      },
      ["error:empty_option", "error:duplicate_label"],
    ],
    ["empty title, unknown type", { type: "essay", title: " " }, ["error:invalid_type", "error:empty_title"]],
    ["short answer without answer", { type: "short_answer", title: "t" }, ["warning:missing_answer"]],
    [
      "options on a fill-in",
      { type: "fill_in_the_blank", title: "t", answer: "x", options: [{ label: "A", text: "a" }] },
      ["warning:unexpected_options"],
    ],
    ["composite without sub-questions", { type: "composite", title: "t" }, ["error:missing_sub_questions"]],
    [
      "composite with a bad sub-question",
      { type: "composite", title: "t", subQuestions: [{ type: "short_answer", title: "", answer: "x" }] },
      ["error:empty_title"],
    ],
  ])("%s", (_name, value, expected) => {
    expect(codes(value)).toEqual(expected);
  });

  it("flags a type outside the requested ones as a hint", () => {
    expect(codes({ type: "short_answer", title: "t", answer: "a" }, ["single_choice"])).toEqual([
      "warning:unexpected_type",
    ]);
  });

  it("gives sub-question issues their path", () => {
    const issues = checkDraft(
      normalizeDraft({ type: "composite", title: "t", subQuestions: [{ type: "short_answer", title: "" }] }),
    );
    expect(issues.map((issue) => issue.path)).toEqual(["subQuestions.0.title", "subQuestions.0.answer"]);
  });
});
