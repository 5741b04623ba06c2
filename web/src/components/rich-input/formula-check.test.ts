import { describe, expect, it } from "vitest";
import { brokenFormulas, checkFormula } from "./formula-check";

describe("checkFormula", () => {
  it.each<[string, string | null]>([
    ["\\frac{1}{2}", null],
    ["x^2 + \\text{中文}", null],
    ["\\fracc{1}{2}", "公式有误：未知的命令 \\fracc（第 1 个字符）"],
    ["\\frac{1}{2", "公式有误：缺少 }（第 11 个字符）"],
    ["x^", "公式有误：^ 后面缺少内容（第 2 个字符）"],
    ["a}", "公式有误：多余的 }（第 2 个字符）"],
    ["\\left( x", "公式有误：缺少 \\right（第 9 个字符）"],
  ])("%s", (latex, expected) => {
    expect(checkFormula(latex)).toBe(expected);
  });
});

describe("brokenFormulas", () => {
  it("lists the formulas that do not typeset, in every document given, and skips empty ones", () => {
    const doc = (...content: unknown[]) => ({ type: "doc", content });
    const inline = (latex: string) => ({ type: "mathInline", attrs: { latex } });
    const stem = doc({ type: "paragraph", content: [inline("x^2"), inline("\\sqr{2}"), inline(" ")] });
    const options = [{ label: "A", value: doc({ type: "math", attrs: { latex: "{" } }) }];
    expect(brokenFormulas([stem, options, null]).map((found) => found.latex)).toEqual(["\\sqr{2}", "{"]);
  });
});
