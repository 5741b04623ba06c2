import { describe, expect, it } from "vitest";
import { textToContentDocument } from "@/lib/records";
import {
  bestMatch,
  comparedText,
  duplicateMarkText,
  isHighlySimilar,
  isSkipped,
  similarityPercent,
} from "./similarity-marks";

describe("similarity marks", () => {
  it.each([
    [0.92, "92%", "疑似重复 92%", false],
    [0.9499, "94%", "疑似重复 94%", false],
    [0.95, "95%", "疑似重复 95%", true],
    [0.999, "99%", "疑似重复 99%", true],
    [1, "100%", "疑似重复 100%", true],
    [1.2, "100%", "疑似重复 100%", true],
  ])("%d reads %s", (similarity, percent, mark, high) => {
    expect(similarityPercent(similarity)).toBe(percent);
    expect(duplicateMarkText(similarity)).toBe(mark);
    expect(isHighlySimilar(similarity)).toBe(high);
  });

  it("passes over the question itself when picking the closest match", () => {
    const items = [
      { id: "self", similarity: 1, title: "a" },
      { id: "other", similarity: 0.9, title: "b" },
    ];
    expect(bestMatch(items, "self")?.id).toBe("other");
    expect(bestMatch(items)?.id).toBe("self");
    expect(bestMatch([], "self")).toBeUndefined();
  });

  it("lays out the stem, the options and the parts one line each", () => {
    const doc = textToContentDocument;
    const text = comparedText({
      title: doc("阅读材料，回答问题"),
      options: [],
      subQuestions: [
        { title: doc("作者是谁？"), options: [{ label: "A", value: doc("鲁迅") }] },
        { title: doc("写于哪一年？") },
      ],
    });
    expect(text).toBe("阅读材料，回答问题\n(1) 作者是谁？\nA. 鲁迅\n(2) 写于哪一年？");
  });

  it.each([
    ["no match, no choice", null, undefined, false],
    ["a match below the line, no choice", 0.92, undefined, false],
    ["a match at the line, no choice", 0.95, undefined, true],
    ["a match at the line, kept by the user", 0.97, false, false],
    ["a match below the line, skipped by the user", 0.81, true, true],
  ])("%s: skipped %s", (_name, similarity, choice, skipped) => {
    const match = similarity === null ? null : { id: "q", similarity, title: "t" };
    expect(isSkipped(match, choice)).toBe(skipped);
  });
});
