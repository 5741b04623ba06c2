import { describe, expect, it } from "vitest";
import type { PaperSection } from "@/lib/records";
import type { Paragraph } from "./document-model";
import { doc, mathPaper } from "./fixtures/math-paper";
import {
  answeringLines,
  chineseNumeral,
  layoutHandout,
  NAME_LINE,
  optionColumns,
  sectionHeading,
} from "./handout-layout";
import type { HandoutVersion } from "./handout-settings";
import { readPlainContent } from "./plain-content";

const shown = (p: Paragraph) =>
  p.pageBreak
    ? "<分页>"
    : p.runs.map((r) => (r.kind === "text" ? r.text : r.kind === "tab" ? "\t" : `[${r.kind}]`)).join("");

function section(title: string, scores: number[]): PaperSection {
  const [first] = mathPaper().sections[0]?.items ?? [];
  if (first === undefined) throw new Error("the sample has no item");
  return { id: "s", title, items: scores.map((score, i) => ({ ...first, id: `i${i}`, score })) };
}

describe("section headings", () => {
  it.each<[string, number, number[], string, number | null]>([
    ["选择题", 0, [5, 5, 5], "一、选择题（每题 5 分，共 15 分）", 5],
    ["二、填空题", 1, [4, 4], "二、填空题（每题 4 分，共 8 分）", 4],
    ["一、选择题（每题 5 分，共 20 分）", 0, [5, 5, 6, 4], "一、选择题（每题 5 分，共 20 分）", 5],
    ["解答题", 11, [12, 14], "十二、解答题（共 26 分）", null],
    ["三、解答题（共 20 分）", 2, [20], "三、解答题（共 20 分）", 20],
    ["附加题", 3, [], "四、附加题", null],
  ])("%j as section %i with scores %j reads %j", (title, index, scores, heading, each) => {
    expect(sectionHeading(section(title, scores), index)).toEqual({ title: heading, each });
  });

  it.each([
    [1, "一"],
    [10, "十"],
    [12, "十二"],
    [20, "二十"],
    [35, "三十五"],
  ])("numbers %i as %s", (n, numeral) => expect(chineseNumeral(n)).toBe(numeral));
});

it.each<[number[], number]>([
  [[2, 3, 9, 2], 4],
  [[2, 20, 9, 2], 2],
  [[2, 40, 9, 2], 1],
  [[2, 3], 2],
  [[2, Number.POSITIVE_INFINITY, 2, 2], 1],
])("options %j of width share a line by %i", (widths, columns) => {
  expect(optionColumns(widths)).toBe(columns);
});

it.each([
  [20, 4, 8],
  [5, 4, 2],
  [15, 3, 5],
  [20, 0, 0],
])("a question of %i points with %i lines per 10 points gets %i lines", (score, perTen, lines) => {
  expect(answeringLines(score, perTen)).toBe(lines);
});

describe("the three copies of the sample paper", () => {
  const layout = (version: HandoutVersion, nameLine = true) =>
    layoutHandout(mathPaper(), readPlainContent, { version, nameLine, linesPerTenPoints: 4 });
  const texts = (version: HandoutVersion) => layout(version).map(shown);

  it("gives the students the questions with a name line, short options in columns, space to answer", () => {
    const lines = texts("student");
    expect(lines.slice(0, 4)).toEqual([
      "2026 学年第一学期高一数学期中考试",
      "时长：120 分钟　·　总分：50 分",
      NAME_LINE,
      "一、选择题（每题 5 分，共 20 分）",
    ]);
    expect(lines).toContain("1. 已知集合 A = {1, 2, 3}，B = {2, 3, 4}，则 A ∩ B =（ ）");
    expect(lines).toContain("A. {1}\tB. {2, 3}\tC. {1, 2, 3, 4}\tD. ∅");
    expect(lines).toContain("A. y = x²\tB. y = x³\tC. y = 1/x\tD. y = |x|");
    // One long option puts every option of its question on a line of its own.
    expect(lines).toContain("A. f(x) = x，g(x) = (√x)²");
    expect(lines).toContain("5. 若 log₂ x = 3，则 x = ______。");
    expect(lines.filter((l) => l.includes("分）"))).toEqual([
      "一、选择题（每题 5 分，共 20 分）",
      "二、填空题（每题 5 分，共 10 分）",
      "三、解答题（共 20 分）",
    ]);
    const composite = lines.indexOf("7. 已知函数 f(x) = x² − 2ax + 3。");
    expect(lines.slice(composite + 1)).toEqual([
      "（1）当 a = 1 时，求 f(x) 在 [0, 3] 上的最大值与最小值；",
      ...Array(4).fill(""),
      "（2）若 f(x) 在 (−∞, 2] 上单调递减，求 a 的取值范围。",
      ...Array(4).fill(""),
    ]);
    expect(lines.join("\n")).not.toMatch(/参考答案|解析：|交集/);
    expect(layout("student", false).map(shown)).not.toContain(NAME_LINE);
  });

  it("keeps each question with its options", () => {
    const paragraphs = layout("student");
    const stem = paragraphs.findIndex((p) => shown(p).startsWith("4. "));
    expect(paragraphs.slice(stem, stem + 7).map((p) => [shown(p).slice(0, 4), p.keepNext ?? false])).toEqual([
      ["4. 下", true],
      ["A. f", true],
      ["B. f", true],
      ["C. f", true],
      ["D. f", true],
      ["E. f", false],
      ["二、填空", true],
    ]);
  });

  it("gives the teacher the answers after the questions, numbered as the questions are", () => {
    const lines = texts("teacher");
    expect(lines[1]).toBe("教师版（含参考答案）");
    const answers = lines.indexOf("参考答案与解析");
    expect(lines[answers - 1]).toBe("<分页>");
    expect(lines.slice(answers + 1, answers + 4)).toEqual([
      "一、选择题（每题 5 分，共 20 分）",
      "1. B",
      "解析：交集是两个集合共有的元素，即 2 和 3。",
    ]);
    expect(lines.slice(answers)).toContain("5. 8");
    expect(lines.slice(answers)).toContain("7. (1) 最小值 2，最大值 6；(2) a ≥ 2。");
    expect(lines.slice(0, answers).filter((l) => l === "")).toEqual([]);
  });

  it("gives an answer sheet without the questions", () => {
    const lines = texts("answers");
    expect(lines.slice(0, 4)).toEqual([
      "2026 学年第一学期高一数学期中考试",
      "参考答案",
      "总分：50 分",
      "一、选择题（每题 5 分，共 20 分）",
    ]);
    expect(lines).toContain("4. BE");
    expect(lines).not.toContain(NAME_LINE);
    expect(lines.join("\n")).not.toMatch(/已知集合|A\. \{1\}|<分页>/);
  });

  it("writes a question's score only where it differs from its section's", () => {
    const paper = mathPaper();
    const item = paper.sections[0]?.items[1];
    if (item) item.score = 8;
    const solved = paper.sections[2];
    const first = solved?.items[0];
    if (solved && first) {
      solved.items.push({
        ...first,
        id: "x",
        score: 10,
        question: { ...first.question, title: doc("另一题"), subQuestions: [] },
      });
    }
    const lines = layoutHandout(paper, readPlainContent, {
      version: "student",
      nameLine: false,
      linesPerTenPoints: 0,
    }).map(shown);
    expect(lines.filter((l) => l.includes("分）"))).toEqual([
      "一、选择题（每题 5 分，共 20 分）",
      "2. 函数 f(x) = √(x − 1) 的定义域是（ ）　（8 分）",
      "二、填空题（每题 5 分，共 10 分）",
      "三、解答题（共 20 分）",
      "7. 已知函数 f(x) = x² − 2ax + 3。　（20 分）",
      "8. 另一题　（10 分）",
    ]);
  });
});
