// The analysis in Chromium against a seeded varnel-server: a paper's "试卷分析" tab with its totals, the
// 双向细目表 by knowledge point and by category, the charts drawn in both themes with their text
// alternatives; the cart's analysis in the composer; the dashboard's chart of the bank. No serious
// accessibility violation on any of them.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { seedAnalysisPaper, UNTAGGED_TITLE } from "../support/analysis-paper.js";
import { browserSuite, seriousViolations, signInIfAsked } from "../support/browser-suite.js";

let paperId = "";
let untaggedId = "";

const suite = browserSuite(async (s) => {
  ({ paperId, untaggedId } = await seedAnalysisPaper((method, path, body) => s.api(method, path, body)));
});

// The toasts belong to the frame, not to these screens.
const serious = (page: Page) => seriousViolations(page, { exclude: "[data-sonner-toaster]" });

/** A table's rows as lines of cell texts, the cells joined by " | ". */
const tableLines = (page: Page) =>
  page
    .getByRole("region", { name: "双向细目表内容" })
    .locator("tr")
    .evaluateAll((rows) =>
      rows.map((row) =>
        [...row.querySelectorAll<HTMLElement>("th, td")]
          // The rendered text: a cell's numbers and its score on lines of their own.
          // biome-ignore lint/performance/useDomNodeTextContent: textContent would run them together
          .map((cell) => cell.innerText.replace(/\s+/g, " ").trim())
          .join(" | "),
      ),
    );

/** The three charts' text alternatives, once each has drawn its SVG. */
async function drawnCharts(page: Page): Promise<string[]> {
  const charts = page.getByRole("region", { name: "分析图表" }).locator('div[role="img"]');
  await expect.poll(() => charts.locator("svg").count()).toBe(3);
  return charts.evaluateAll((elements) => elements.map((e) => e.getAttribute("aria-label") ?? ""));
}

async function openAnalysis(): Promise<Page> {
  const page = await suite.open(`/q/papers/${paperId}`);
  await page.getByRole("tab", { name: "试卷分析" }).click();
  await page.getByRole("heading", { name: "双向细目表" }).waitFor();
  return page;
}

describe("the paper's analysis", () => {
  it("shows the figures, both tables and the charts with their totals", async () => {
    const page = await openAnalysis();
    const figures = page.getByRole("region", { name: "分析概况" }).locator("dl");
    expect((await figures.innerText()).split(/\s*\n\s*/)).toEqual([
      "题目数",
      "4 道（含 2 小题）",
      "总分",
      "21 分",
      "难度系数",
      // (2.5·0.85 + 5·0.40 + 1.5·0.65 + 12·0.65) / 21
      "0.61",
    ]);

    // An item with two knowledge points is listed in both rows, marked, and counted once in the totals.
    expect(await tableLines(page)).toEqual([
      "知识点 | 题型 | 难度 | 合计",
      "单选题 | 综合题 | 填空题 | 简单 | 中等 | 困难",
      "函数 | 1、2* 7.5 分 | · 无 | · 无 | 1 2.5 分 | · 无 | 2* 5 分 | 1、2* 7.5 分",
      "导数 | 2* 5 分 | · 无 | · 无 | · 无 | · 无 | 2* 5 分 | 2* 5 分",
      "几何 | · 无 | 4 12 分 | · 无 | · 无 | 4 12 分 | · 无 | 4 12 分",
      "未标注知识点 | · 无 | · 无 | 3 1.5 分 | · 无 | 3 1.5 分 | · 无 | 3 1.5 分",
      "合计 | 1、2 7.5 分 | 4 12 分 | 3 1.5 分 | 1 2.5 分 | 3、4 13.5 分 | 2 5 分 | 1–4 21 分",
    ]);
    await page.getByText("标 * 的题目标注了多个知识点").waitFor();

    const untagged = page.getByRole("region", { name: "未标注知识点的题目 1 道" });
    expect(await untagged.getByRole("link", { name: UNTAGGED_TITLE }).getAttribute("href")).toBe(
      `/q/questions/${untaggedId}`,
    );

    expect(await drawnCharts(page)).toEqual([
      "题型分值：单选题 7.5 分，综合题 12 分，填空题 1.5 分。",
      "难度分布：简单 2.5 分，中等 13.5 分，困难 5 分。",
      "知识点覆盖：函数 7.5 分，导数 5 分，几何 12 分，未标注知识点 1.5 分。",
    ]);
    expect(await serious(page)).toEqual([]);

    // The switch puts the category tree in the rows; every item sits in one row, the total stays.
    await page.getByRole("switch", { name: "按分类树统计" }).click();
    const byCategory = await tableLines(page);
    expect(byCategory.map((line) => line.split(" | ")[0])).toEqual([
      "分类",
      "单选题",
      "数学 / 函数",
      "数学 / 几何",
      "未分类",
      "合计",
    ]);
    expect(byCategory.at(-1)?.endsWith("| 1–4 21 分")).toBe(true);
  });

  it("draws its charts for the dark theme and passes axe there", async () => {
    const page = await suite.newPage();
    await page.emulateMedia({ colorScheme: "dark" });
    await page.goto(`${suite.server.url}/q/papers/${paperId}`);
    await signInIfAsked(page);
    await page.getByRole("tab", { name: "试卷分析" }).click();
    await drawnCharts(page);
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    // Axis labels in a light shade on the dark background.
    const fills = await page
      .getByRole("region", { name: "分析图表" })
      .locator("svg text")
      .evaluateAll((texts) => [...new Set(texts.map((t) => t.getAttribute("fill")))]);
    expect(fills).toContain("#e5e7eb");
    expect(fills).not.toContain("#1f2937");
    expect(await serious(page)).toEqual([]);
  });
});

describe("the cart's analysis", () => {
  it("counts the cart's questions while they have no scores", async () => {
    const page = await suite.open("/q/papers/assemble");
    for (const title of [UNTAGGED_TITLE, "如图，在三角形 ABC 中"]) {
      const row = page.locator("li[data-question-id]", { hasText: title });
      await row.getByRole("button", { name: "加入购物车" }).click();
      await row.getByRole("button", { name: "从购物车移除" }).waitFor();
    }
    await page.getByRole("button", { name: "试卷分析" }).click();
    const dialog = page.getByRole("dialog", { name: "购物车的试卷分析" });
    await dialog.getByRole("heading", { name: "双向细目表" }).waitFor();
    expect(await dialog.getByRole("region", { name: "分析概况" }).locator("dd").allInnerTexts()).toEqual([
      "2 道（含 2 小题）",
      "0 分",
      // Weighted by count: (0.65 + 0.65) / 2
      "0.65",
    ]);
    await dialog.getByText("题目尚未设置分值，难度系数与图表按题数计算。").waitFor();
    expect(await drawnCharts(page)).toEqual([
      "题型分值（按题数）：综合题 1 题，填空题 1 题。",
      "难度分布（按题数）：简单 0 题，中等 2 题，困难 0 题。",
      "知识点覆盖（按题数）：几何 1 题，未标注知识点 1 题。",
    ]);
    expect(await serious(page)).toEqual([]);
  });
});

describe("the dashboard", () => {
  it("charts the bank's questions by type and difficulty", async () => {
    const page = await suite.open("/dashboard");
    const section = page.getByRole("region", { name: "题目分布" });
    const chart = section.locator('div[role="img"]');
    await chart.locator("svg").waitFor();
    expect(await chart.getAttribute("aria-label")).toBe(
      "按题型与难度统计的题目数量，共 4 道。单选题：简单 1、中等 0、困难 1；多选题：简单 0、中等 0、困难 0；" +
        "综合题：简单 0、中等 1、困难 0；简答题：简单 0、中等 0、困难 0；填空题：简单 0、中等 1、困难 0。",
    );
    expect(await serious(page)).toEqual([]);
  });
});
