import { describe, expect, it } from "vitest";
import { blankDocument, type JSONContent } from "@/lib/records";
import { addOption, deleteOption, type OptionRow, pressAnswer } from "./option-rows";

const text = (value: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text: value }] }],
});
const row = (label: string, isAnswer = false): OptionRow => ({ label, value: text(label), isAnswer });

describe("option rows", () => {
  it("adds options labelled after the current count, blank and unmarked", () => {
    expect(addOption(addOption([]))).toEqual([
      { label: "A", value: blankDocument(), isAnswer: false },
      { label: "B", value: blankDocument(), isAnswer: false },
    ]);
  });

  it("relabels the rest in order after a deletion", () => {
    expect(deleteOption([row("A"), row("B", true), row("C", true)], 1)).toEqual([
      { label: "A", value: text("A"), isAnswer: false },
      { label: "B", value: text("C"), isAnswer: true },
    ]);
  });

  it.each<[string, boolean[], number, boolean, boolean[]]>([
    ["multiple choice marks a second answer", [true, false, false], 1, true, [true, true, false]],
    ["multiple choice unmarks an answer", [true, true, false], 0, true, [false, true, false]],
    ["single choice moves the answer", [true, false, false], 2, false, [false, false, true]],
    ["single choice keeps a pressed answer marked", [false, true, false], 1, false, [false, true, false]],
  ])("%s", (_, marked, index, multiple, expected) => {
    const options = marked.map((isAnswer, at) => row("ABC"[at] ?? "", isAnswer));
    expect(pressAnswer(options, index, multiple).map((option) => option.isAnswer)).toEqual(expected);
  });
});
