import { describe, expect, it } from "vitest";
import { emptyDocument } from "./content";
import { convertedQuestionIssues, questionCreateSchema, validateQuestionWrite } from "./contract";

const valid = {
  type: "single_choice",
  title: emptyDocument(),
  answer: null,
  analysis: null,
  options: [{ label: "A", value: { type: "doc", content: [] } }],
  tags: [{ kind: "knowledge", value: "函数" }],
};

describe("the question write rule", () => {
  it("accepts a question and fills isAnswer with false", () => {
    expect(validateQuestionWrite(valid)).toEqual([]);
    expect(questionCreateSchema.parse(valid).options?.[0]?.isAnswer).toBe(false);
  });

  it("accepts unknown node types inside a document", () => {
    expect(validateQuestionWrite({ ...valid, title: { type: "doc", content: [{ type: "video" }] } })).toEqual(
      [],
    );
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["a null title", { title: null }, "title"],
    ["an array title", { title: [] }, "title"],
    ["a text answer", { answer: "答案" }, "answer"],
    ["a missing analysis key", { analysis: undefined }, "analysis"],
    ["a null option value", { options: [{ label: "A", value: null }] }, "options.0.value"],
    ["a sub-question's title", { subQuestions: [{ ...valid, title: 3 }] }, "subQuestions.0.title"],
  ])("rejects %s with 非法 JSONContent", (_name, change, path) => {
    expect(validateQuestionWrite({ ...valid, ...change })).toEqual([{ message: "非法 JSONContent", path }]);
  });

  it("reports each issue with its dotted path", () => {
    const issues = validateQuestionWrite({
      ...valid,
      type: "essay",
      tags: [{ kind: "knowledge", value: "" }],
    });
    expect(issues.map((i) => i.path)).toEqual(["type", "tags.0.value"]);
    for (const issue of issues) expect(issue.message).not.toBe("");
  });

  it("reports converted assistant questions as schema errors", () => {
    expect(convertedQuestionIssues({ ...valid, title: null })).toEqual([
      {
        severity: "error",
        code: "schema_error",
        message: "转换后的题目不符合题库契约：非法 JSONContent",
        path: "title",
      },
    ]);
  });
});
