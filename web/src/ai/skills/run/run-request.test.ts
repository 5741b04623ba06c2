import { describe, expect, it } from "vitest";
import { documentName, initialSkillForm, runOptions, type SkillForm } from "./run-request";

describe("run options", () => {
  it.each<[string, Partial<SkillForm>, Record<string, unknown>]>([
    ["the defaults send the limit of 5 only", {}, { questionsPerChunk: 5 }],
    ["a limit above 12 is sent as 12", { perChunk: "20" }, { questionsPerChunk: 12 }],
    ["a limit of 0 is not sent", { perChunk: "0" }, {}],
    ["an empty limit is not sent", { perChunk: "" }, {}],
    [
      "every chosen option is sent",
      {
        model: "deepseek-chat",
        questionTypes: ["single_choice", "short_answer"],
        difficulty: "hard",
        perChunk: "3",
        instructions: "  侧重概念辨析 ",
      },
      {
        model: "deepseek-chat",
        questionTypes: ["single_choice", "short_answer"],
        difficulty: "hard",
        questionsPerChunk: 3,
        instructions: "侧重概念辨析",
      },
    ],
    ["blank requirements are not sent", { instructions: "   ", perChunk: "" }, {}],
  ])("%s", (_name, change, expected) => {
    expect(runOptions({ ...initialSkillForm, ...change })).toEqual(expected);
  });

  it.each([
    ["  讲义.md ", "讲义.md"],
    ["   ", "粘贴内容"],
  ])("names the document %j as %j", (source, name) => {
    expect(documentName(source)).toBe(name);
  });
});
