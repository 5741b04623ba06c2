import { describe, expect, it } from "vitest";
import { type PaperFormValues, paperFormDefaults, paperFormSchema, paperWrite } from "./paper-form";

const valid: PaperFormValues = { title: "期末考试", description: "", timeLimit: "90", totalScore: "100" };

function firstError(values: Partial<PaperFormValues>): string | undefined {
  const result = paperFormSchema.safeParse({ ...valid, ...values });
  return result.success ? undefined : result.error.issues[0]?.message;
}

describe("paper info form rules", () => {
  it.each<[string, Partial<PaperFormValues>, string | undefined]>([
    ["a one-character title", { title: "期" }, "标题至少需要 2 个字符"],
    ["two spaces as the title", { title: "  " }, undefined],
    ["a negative time limit", { timeLimit: "-1" }, "限时必须为正数"],
    ["an empty time limit", { timeLimit: "" }, undefined],
    ["a time limit that is not a number", { timeLimit: "abc" }, "限时必须为正数"],
    ["a negative total score", { totalScore: "-5" }, "总分必须为正数"],
    ["a fractional total score", { totalScore: "99.5" }, undefined],
  ])("%s", (_name, values, message) => expect(firstError(values)).toBe(message));
});

describe("paper info form values", () => {
  it.each([
    ["create", null, { title: "", description: "", timeLimit: "120", totalScore: "100" }],
    [
      "a paper with a zero time limit and no score",
      { title: "卷", description: null, timeLimit: 0, totalScore: null },
      { title: "卷", description: "", timeLimit: "120", totalScore: "100" },
    ],
    [
      "a paper with its own values",
      { title: "卷", description: "说明", timeLimit: 45, totalScore: 60 },
      { title: "卷", description: "说明", timeLimit: "45", totalScore: "60" },
    ],
  ])("start values for %s", (_name, paper, values) => expect(paperFormDefaults(paper)).toEqual(values));

  it("sends empty number fields as 0", () =>
    expect(paperWrite({ ...valid, timeLimit: "", totalScore: " " })).toEqual({
      title: "期末考试",
      description: "",
      timeLimit: 0,
      totalScore: 0,
    }));
});
