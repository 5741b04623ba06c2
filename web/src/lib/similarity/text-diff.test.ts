import { describe, expect, it } from "vitest";
import { type DiffRun, diffTexts } from "./text-diff";

/** A side written with the changed runs in brackets: "已知[a]=1". */
const shown = (runs: DiffRun[]) => runs.map((run) => (run.changed ? `[${run.text}]` : run.text)).join("");

describe("diffTexts", () => {
  it.each([
    ["the same text", "计算 1+1 的值", "计算 1+1 的值", "计算 1+1 的值", "计算 1+1 的值"],
    [
      "one changed word",
      "下列属于哺乳动物的是",
      "下列属于爬行动物的是",
      "下列属于[哺乳]动物的是",
      "下列属于[爬行]动物的是",
    ],
    ["an insertion", "求函数的定义域", "求函数 f(x) 的定义域", "求函数的定义域", "求函数[ f(x) ]的定义域"],
    [
      "a deletion at the end",
      "北京是中国的首都。",
      "北京是中国的首都",
      "北京是中国的首都[。]",
      "北京是中国的首都",
    ],
    ["nothing in common", "甲乙", "丙丁", "[甲乙]", "[丙丁]"],
    ["one side empty", "", "新题", "", "[新题]"],
    ["characters beyond the basic plane", "𠀋与𠀌", "𠀋和𠀌", "𠀋[与]𠀌", "𠀋[和]𠀌"],
  ])("%s", (_name, left, right, expectedLeft, expectedRight) => {
    const diff = diffTexts(left, right);
    expect(shown(diff.left)).toBe(expectedLeft);
    expect(shown(diff.right)).toBe(expectedRight);
  });

  it("keeps every character of long texts and marks their changed middle", () => {
    const left = `${"甲".repeat(1500)}左${"乙".repeat(1500)}`;
    const right = `${"甲".repeat(1500)}右${"丙".repeat(1500)}`;
    const diff = diffTexts(left, right);
    expect(diff.left.map((run) => run.text).join("")).toBe(left);
    expect(diff.right.map((run) => run.text).join("")).toBe(right);
    expect(diff.left[0]).toEqual({ text: "甲".repeat(1500), changed: false });
    expect(diff.right.at(-1)?.changed).toBe(true);
  });
});
