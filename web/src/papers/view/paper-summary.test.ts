import { describe, expect, it } from "vitest";
import type { PaperItem, PaperSection } from "@/lib/records";
import { paperQuestionIds, paperSummary, scoreDifferenceText, sectionTotalText } from "./paper-summary";

const item = (questionId: string, score: number | null | undefined): PaperItem =>
  ({ id: `item-${questionId}`, sectionId: "s", questionId, score }) as PaperItem;

const section = (id: string, items: PaperItem[]): PaperSection => ({ id, title: id, items });

const sections = [
  section("a", [item("q1", 5), item("q2", null), item("q3", undefined)]),
  section("b", []),
  section("c", [item("q4", 10), item("q1", 3)]),
];

describe("paper figures", () => {
  it.each([
    [0, "3 道题 · 合计 5 分"],
    [1, "0 道题 · 合计 0 分"],
    [2, "2 道题 · 合计 13 分"],
  ])("section %i reads %j", (index, text) =>
    expect(sectionTotalText(sections[index] as PaperSection)).toBe(text),
  );

  it.each([
    ["no stated total: the item sum", null, { scoreLabel: "合计分值", score: 18 }],
    ["a stated total wins over the sum", 100, { scoreLabel: "总分", score: 100 }],
    ["a stated zero is still stated", 0, { scoreLabel: "总分", score: 0 }],
  ])("%s", (_name, totalScore, expected) =>
    expect(paperSummary({ sections, totalScore })).toEqual({ sections: 3, questions: 5, ...expected }),
  );

  it.each<[string, number | null, string | null]>([
    ["no stated total", null, null],
    ["a total the items reach", 18, null],
    ["items short of the total", 100, "各题分值合计 18 分，比总分 100 分少 82 分"],
    ["items over the total", 15, "各题分值合计 18 分，比总分 15 分多 3 分"],
  ])("compares the items' scores with %s", (_name, totalScore, text) =>
    expect(scoreDifferenceText({ sections, totalScore })).toBe(text),
  );

  it("collects the question ids of every section", () =>
    expect([...paperQuestionIds({ sections })].sort()).toEqual(["q1", "q2", "q3", "q4"]));
});
