import { describe, expect, it } from "vitest";
import type { Category, PaperDetail, PaperItem, Question } from "@/lib/records";
import { itemsOfCart, itemsOfPaper } from "./analysis-items";
import { analysisFileName, summaryNotes } from "./analysis-texts";
import { analysePaper } from "./paper-analysis";
import { buildSpecTable, cellText, numbersText, type SpecTable } from "./two-way-table";

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

type Spec = {
  type?: string;
  difficulty?: string | null;
  knowledge?: string[];
  category?: string | null;
  parts?: number;
  score?: number | null;
};

let next = 0;
function question({
  type = "single_choice",
  difficulty = "medium",
  knowledge = [],
  category = null,
  parts = 0,
}: Spec): Question {
  next++;
  return {
    id: `q${next}`,
    type,
    title: doc(`题${next}`),
    answer: null,
    analysis: null,
    categoryId: category,
    categoryName: category === null ? null : `名${category}`,
    difficulty,
    tags: [...knowledge.map((value) => ({ kind: "knowledge", value })), { kind: "source", value: "教材" }],
    subQuestions: Array.from({ length: parts }, (_, i) => ({
      id: `s${i}`,
      type: "single_choice",
      title: doc("小题"),
      answer: null,
      difficulty: "hard",
    })),
    createdAt: "",
    updatedAt: "",
  } as Question;
}

function paper(...sections: Spec[][]): PaperDetail {
  return {
    sections: sections.map((items, s) => ({
      id: `sec${s}`,
      title: `第${s + 1}部分`,
      items: items.map((spec, i) => {
        const q = question(spec);
        return {
          id: `i${s}-${i}`,
          sectionId: `sec${s}`,
          questionId: q.id,
          score: spec.score ?? null,
          question: q,
        } as PaperItem;
      }),
    })),
  } as PaperDetail;
}

const categories: Category[] = [
  { id: "math", name: "数学", parentId: null, sortOrder: 0, updatedAt: "" },
  { id: "fn", name: "函数", parentId: "math", sortOrder: 1, updatedAt: "" },
  { id: "geo", name: "几何", parentId: "math", sortOrder: 0, updatedAt: "" },
];

/** The table as lines of text: label, then each cell, then the row total. */
function tableLines(table: SpecTable): string[] {
  const marked = new Set(table.shared);
  return [
    ["", ...table.columns.map((c) => c.label), "合计"].join(" | "),
    ...table.rows.map((row) =>
      [row.label, ...row.cells.map((c) => cellText(c, marked)), cellText(row.total, marked)].join(" | "),
    ),
    ["合计", ...table.totals.map((c) => cellText(c)), cellText(table.total)].join(" | "),
  ];
}

// A paper of two sections: composite items, an item without category or tag, one with two knowledge
// points, halves in the scores, an unrated item and one without a score.
const mixed = paper(
  [
    { knowledge: ["函数"], category: "fn", difficulty: "easy", score: 2.5 },
    { knowledge: ["函数", "导数"], category: "fn", difficulty: "hard", score: 5 },
    { type: "fill_in_the_blank", knowledge: [], category: null, difficulty: null, score: 1.5 },
  ],
  [
    { type: "composite", knowledge: ["几何"], category: "geo", parts: 3, score: 12 },
    {
      type: "composite",
      knowledge: ["导数", " 导数 "],
      category: "gone",
      difficulty: "hard",
      parts: 2,
      score: 0.5,
    },
    { knowledge: ["几何"], category: "geo", difficulty: "easy", score: null },
  ],
);

describe("paper analysis", () => {
  it.each([
    [
      "an empty paper",
      paper([]),
      { count: 0, parts: 0, score: 0, coefficient: null, unrated: 0, untagged: [], multiTagged: [] },
    ],
    [
      "composite items, two tags, halves, an unrated and a scoreless item",
      mixed,
      // (2.5·.85 + 5·.4 + 1.5·.65 + 12·.65 + .5·.4) / 21.5 = 0.612…
      { count: 6, parts: 5, score: 21.5, coefficient: 0.61, unrated: 1, untagged: [3], multiTagged: [2] },
    ],
    [
      "a paper whose items have no score yet: weighted by count",
      paper([{ difficulty: "easy" }, { difficulty: "hard" }]),
      { count: 2, parts: 0, score: 0, coefficient: 0.63, coefficientBasis: "count", untagged: [1, 2] },
    ],
    [
      "an empty paper still splits into the three difficulties",
      paper([]),
      {
        untagged: [],
        byDifficulty: ["easy", "medium", "hard"].map((key) =>
          expect.objectContaining({ key, count: 0, score: 0 }),
        ),
      },
    ],
  ])("%s", (_name, input, expected) => {
    const analysis = analysePaper(itemsOfPaper(input), categories);
    const { untagged, ...rest } = expected;
    expect({ ...analysis, untagged: analysis.untagged.map((i) => i.number) }).toMatchObject({
      ...rest,
      untagged,
    });
  });

  it("splits the score by type, difficulty, category and knowledge point", () => {
    const a = analysePaper(itemsOfPaper(mixed), categories);
    const short = (buckets: typeof a.byType) => buckets.map((b) => `${b.label} ${b.count} ${b.score}`);
    expect(short(a.byType)).toEqual(["单选题 3 7.5", "综合题 2 12.5", "填空题 1 1.5"]);
    expect(short(a.byDifficulty)).toEqual(["简单 2 2.5", "中等 2 13.5", "困难 2 5.5"]);
    expect(short(a.byCategory)).toEqual([
      "数学 / 几何 2 12",
      "数学 / 函数 2 7.5",
      "名gone 1 0.5",
      "未分类 1 1.5",
    ]);
    expect(short(a.byKnowledge)).toEqual(["函数 2 7.5", "导数 2 5.5", "几何 2 12", "未标注知识点 1 1.5"]);
  });

  it.each([
    [
      "knowledge",
      [
        " | 单选题 | 综合题 | 填空题 | 简单 | 中等 | 困难 | 合计",
        "函数 | 1、2*（7.5 分） |  |  | 1（2.5 分） |  | 2*（5 分） | 1、2*（7.5 分）",
        "导数 | 2*（5 分） | 5（0.5 分） |  |  |  | 2*、5（5.5 分） | 2*、5（5.5 分）",
        "几何 | 6（0 分） | 4（12 分） |  | 6（0 分） | 4（12 分） |  | 4、6（12 分）",
        "未标注知识点 |  |  | 3（1.5 分） |  | 3（1.5 分） |  | 3（1.5 分）",
        "合计 | 1、2、6（7.5 分） | 4、5（12.5 分） | 3（1.5 分） | 1、6（2.5 分） | 3、4（13.5 分） | 2、5（5.5 分） | 1–6（21.5 分）",
      ],
    ],
    [
      "category",
      [
        " | 单选题 | 综合题 | 填空题 | 简单 | 中等 | 困难 | 合计",
        "数学 / 几何 | 6（0 分） | 4（12 分） |  | 6（0 分） | 4（12 分） |  | 4、6（12 分）",
        "数学 / 函数 | 1、2（7.5 分） |  |  | 1（2.5 分） |  | 2（5 分） | 1、2（7.5 分）",
        "名gone |  | 5（0.5 分） |  |  |  | 5（0.5 分） | 5（0.5 分）",
        "未分类 |  |  | 3（1.5 分） |  | 3（1.5 分） |  | 3（1.5 分）",
        "合计 | 1、2、6（7.5 分） | 4、5（12.5 分） | 3（1.5 分） | 1、6（2.5 分） | 3、4（13.5 分） | 2、5（5.5 分） | 1–6（21.5 分）",
      ],
    ],
  ] as const)("the two-way table by %s", (mode, lines) => {
    const table = buildSpecTable(itemsOfPaper(mixed), mode, categories);
    expect(tableLines(table)).toEqual(lines);
    // Each item once in the grand total, whatever rows it appears in.
    expect(table.total.score).toBe(21.5);
  });

  it("draws an empty paper as a table with the difficulty columns and a zero total", () => {
    const table = buildSpecTable([], "knowledge");
    expect(tableLines(table)).toEqual([" | 简单 | 中等 | 困难 | 合计", "合计 |  |  |  | "]);
    expect(table.total).toEqual({ numbers: [], count: 0, score: 0 });
  });

  it.each([
    ["no item has a score: the cells count items", [null, null], true, "1、2（2 题）"],
    ["one item has a score: the cells add scores", [null, 1.5], false, "1、2（1.5 分）"],
  ])("%s", (_name, scores, byCount, total) => {
    const table = buildSpecTable(itemsOfPaper(paper(scores.map((score) => ({ score })))), "knowledge");
    expect(table.byCount).toBe(byCount);
    expect(cellText(table.total, undefined, table.byCount)).toBe(total);
  });

  it("numbers the cart in its order, without scores", () => {
    const items = itemsOfCart([question({ knowledge: ["集合"] }), question({ type: "composite", parts: 2 })]);
    expect(items.map((i) => [i.number, i.score, i.parts, i.knowledge])).toEqual([
      [1, 0, 0, ["集合"]],
      [2, 0, 2, []],
    ]);
  });

  it.each([
    [[], [], ""],
    [[3, 1, 2, 5], [], "1–3、5"],
    [[1, 2, 4, 5, 6, 7], [], "1、2、4–7"],
    [[1, 2, 3, 4], [3], "1、2、3*、4"],
  ])("lists %j (marked %j) as %j", (numbers, marked, text) =>
    expect(numbersText(numbers, new Set(marked))).toBe(text),
  );
});

describe("analysis texts", () => {
  it.each([
    ["高一数学/期中:函数", "docx", "高一数学_期中_函数-分析.docx"],
    ["  ", "xlsx", "试卷-分析.xlsx"],
    ["甲".repeat(80), "docx", `${"甲".repeat(60)}-分析.docx`],
  ] as const)("names the export of %j as %j", (title, extension, name) =>
    expect(analysisFileName(title, extension)).toBe(name),
  );

  it.each([
    ["a stated total the items match", 21.5, []],
    ["a stated total the items miss", 30, ["各题分值合计 21.5 分，与试卷设定的总分 30 分不一致。"]],
    ["no stated total", null, []],
  ])("notes %s", (_name, stated, extra) => {
    const notes = summaryNotes(analysePaper(itemsOfPaper(mixed)), stated);
    expect(notes.slice(1)).toEqual(["其中 1 道题未标难度，按中等计。", ...extra]);
  });
});
