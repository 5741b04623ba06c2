import { describe, expect, it } from "vitest";
import { bankOverview, OVERVIEW_CELLS, overviewSearch } from "./bank-overview";

describe("bank overview", () => {
  it("asks one list total per type and difficulty", () => {
    expect(OVERVIEW_CELLS).toHaveLength(15);
    const cell = OVERVIEW_CELLS[4];
    expect(cell && overviewSearch(cell)).toEqual({
      page: 1,
      pageSize: 1,
      type: "multiple_choice",
      difficulty: "medium",
    });
  });

  it.each([
    [
      "a bank of choice questions",
      [3, 2, 1, 0, 4, 0, ...Array(9).fill(0)],
      { easy: [3, 0, 0, 0, 0], medium: [2, 4, 0, 0, 0], hard: [1, 0, 0, 0, 0] },
      10,
      "按题型与难度统计的题目数量，共 10 道。单选题：简单 3、中等 2、困难 1；多选题：简单 0、中等 4、困难 0；",
    ],
    [
      "an empty bank",
      [],
      { easy: [0, 0, 0, 0, 0], medium: [0, 0, 0, 0, 0], hard: [0, 0, 0, 0, 0] },
      0,
      "共 0 道。",
    ],
  ])("%s", (_name, counts, series, total, description) => {
    const overview = bankOverview(counts);
    expect(Object.fromEntries(overview.series.map((s) => [s.difficulty, s.counts]))).toEqual(series);
    expect(overview.types).toEqual(["单选题", "多选题", "综合题", "简答题", "填空题"]);
    expect(overview.total).toBe(total);
    expect(overview.description).toContain(description);
  });
});
