import { describe, expect, it } from "vitest";
import type { TagUsage } from "@/lib/records";
import { renameDecision, renameQuestion, tagGroups } from "./tag-rows";

const tags: TagUsage[] = [
  { kind: "source", value: "课本", count: 2 },
  { kind: "knowledge", value: "Function", count: 4 },
  { kind: "source", value: "期中 function", count: 1 },
  { kind: "knowledge", value: "几何", count: 3 },
];

describe("tagGroups", () => {
  it.each([
    ["", "source:课本,期中 function | knowledge:Function,几何"],
    ["  FUNC ", "source:期中 function | knowledge:Function"],
    ["几", "knowledge:几何"],
    ["nothing", ""],
  ])("search %j", (search, expected) => {
    const shown = tagGroups(tags, search)
      .map((g) => `${g.kind}:${g.rows.map((r) => r.value).join(",")}`)
      .join(" | ");
    expect(shown).toBe(expected);
  });
});

describe("renameDecision", () => {
  const fn = tags[1] as TagUsage;
  it.each([
    ["", { action: "close" }],
    ["  Function ", { action: "close" }],
    [" 函数 ", { action: "rename", to: "函数" }],
    ["几何", { action: "merge", to: "几何", into: tags[3] }],
    // Same value under another kind is a plain rename.
    ["课本", { action: "rename", to: "课本" }],
  ])("renaming Function to %j", (input, expected) =>
    expect(renameDecision(fn, input, tags)).toEqual(expected),
  );
});

describe("renameQuestion", () => {
  const fn = tags[1] as TagUsage;
  it.each([
    ["Function", null],
    ["函数", "将改写使用「Function」的 4 道题，标签改为「函数」。确定吗？"],
    ["几何", "将改写使用「Function」的 4 道题，把标签合并到「几何」（已有 3 道题）。确定吗？"],
  ])("renaming Function to %j asks %j", (input, question) =>
    expect(renameQuestion(fn, renameDecision(fn, input, tags))).toBe(question),
  );
});
