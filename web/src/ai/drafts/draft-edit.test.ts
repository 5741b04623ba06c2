// Option edits in the draft editor: the next label, and how answer marks behave per question type.
import type { DraftQuestion } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { addOption, markAnswer, textOrNull } from "./draft-edit";

const choice = (type: string, marks: boolean[]): DraftQuestion => ({
  type,
  title: "题",
  options: marks.map((isAnswer, index) => ({ label: String.fromCharCode(65 + index), text: "", isAnswer })),
});

const marksOf = (question: DraftQuestion) => question.options?.map((option) => option.isAnswer);

describe("draft edits", () => {
  it.each([
    [[], "A"],
    [[false, false], "C"],
    [[true, false, false], "D"],
  ])("after %o options the added one is labelled %s, empty and unmarked", (marks, label) => {
    expect(addOption(choice("single_choice", marks)).options?.at(-1)).toEqual({
      label,
      text: "",
      isAnswer: false,
    });
  });

  it.each([
    [
      "single choice: marking one clears the others",
      "single_choice",
      [true, false, true],
      1,
      true,
      [false, true, false],
    ],
    ["single choice: clearing one clears all", "single_choice", [true, false], 0, false, [false, false]],
    ["multiple choice: others kept", "multiple_choice", [true, false, false], 2, true, [true, false, true]],
  ])("%s", (_name, type, before, index, mark, after) => {
    expect(marksOf(markAnswer(choice(type, before), index, mark))).toEqual(after);
  });

  it.each([
    ["", null],
    ["  \n", null],
    ["答案", "答案"],
  ])("keeps %j as %j", (value, kept) => {
    expect(textOrNull(value)).toBe(kept);
  });
});
