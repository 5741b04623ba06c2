import { describe, expect, it } from "vitest";
import { type TagTexts, tagsFromTexts, tagTextsOf } from "./tag-texts";

const none: TagTexts = { knowledge: "", source: "", year: "", exam: "" };

describe("tagsFromTexts", () => {
  it.each<[string, Partial<TagTexts>, [string, string][]]>([
    [
      "full-width comma and 、",
      { knowledge: "函数，集合、数列" },
      [
        ["knowledge", "函数"],
        ["knowledge", "集合"],
        ["knowledge", "数列"],
      ],
    ],
    ["ASCII comma, blanks trimmed and empties dropped", { source: " 课本 ,, ，" }, [["source", "课本"]]],
    [
      "duplicates stay",
      { year: "2024，2024" },
      [
        ["year", "2024"],
        ["year", "2024"],
      ],
    ],
    [
      "kinds in the order knowledge, source, year, exam",
      { exam: "期中", year: "2024", source: "课本", knowledge: "函数" },
      [
        ["knowledge", "函数"],
        ["source", "课本"],
        ["year", "2024"],
        ["exam", "期中"],
      ],
    ],
    ["nothing typed", {}, []],
  ])("%s", (_, texts, expected) => {
    expect(tagsFromTexts({ ...none, ...texts })).toEqual(expected.map(([kind, value]) => ({ kind, value })));
  });

  it("joins a stored question's tags per kind and reads them back", () => {
    const tags = [
      { kind: "knowledge" as const, value: "函数" },
      { kind: "year" as const, value: "2024" },
      { kind: "knowledge" as const, value: "集合" },
    ];
    const texts = tagTextsOf({ tags });
    expect(texts).toEqual({ ...none, knowledge: "函数，集合", year: "2024" });
    expect(tagsFromTexts(texts)).toEqual([tags[0], tags[2], tags[1]]);
  });
});
