import { describe, expect, it } from "vitest";
import {
  archivedMembers,
  groupsRequest,
  keptMember,
  memberRuns,
  progressText,
  thresholdOf,
} from "./duplicate-groups";

const group = {
  questions: [
    { id: "a", title: "甲", similarity: 1 },
    { id: "b", title: "乙", similarity: 0.96 },
    { id: "c", title: "丙", similarity: 0.91 },
  ],
};

describe("the 查重 screen", () => {
  it.each([
    [90, 0.9],
    [95.4, 0.95],
    [100, 1],
    [130, 1],
    [10, 0.6],
    [Number.NaN, 0.9],
  ])("slider %d asks with threshold %d", (percent, threshold) => {
    expect(thresholdOf(percent)).toBe(threshold);
  });

  it("asks for a category only when one is chosen", () => {
    expect(groupsRequest(0.9, "", 1)).toEqual({ threshold: 0.9, page: 1, pageSize: 10 });
    expect(groupsRequest(0.8, "c1", 2)).toEqual({ threshold: 0.8, categoryId: "c1", page: 2, pageSize: 10 });
  });

  it.each([
    ["the chosen member", "b", "b", ["a", "c"]],
    ["the first when none is chosen", undefined, "a", ["b", "c"]],
    ["the first when the chosen one left the group", "z", "a", ["b", "c"]],
  ])("keeps %s and archives the others", (_name, chosen, kept, archived) => {
    expect(keptMember(group, chosen)).toBe(kept);
    expect(archivedMembers(group, keptMember(group, chosen))).toEqual(archived);
  });

  it.each([
    [null, "正在分析题库…"],
    [0.426, "正在分析题库… 42%"],
  ])("says how far the report is: %s", (progress, text) => {
    expect(progressText({ state: "running", progress })).toBe(text);
  });

  it("marks the others against the kept member, and the kept one against the first other", () => {
    const texts = new Map([
      ["a", "下列属于哺乳动物的是"],
      ["b", "下列属于爬行动物的是"],
      ["c", "下列属于哺乳动物的是？"],
    ]);
    const marked = (id: string) =>
      (memberRuns(texts, "a", ["a", "b", "c"]).get(id) ?? [])
        .map((r) => (r.changed ? `[${r.text}]` : r.text))
        .join("");
    expect(marked("a")).toBe("下列属于[哺乳]动物的是");
    expect(marked("b")).toBe("下列属于[爬行]动物的是");
    expect(marked("c")).toBe("下列属于哺乳动物的是[？]");
  });
});
