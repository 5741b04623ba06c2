// Paper analysis figures on a 200-item paper with 24 knowledge points (every fifth item has two), 12
// categories and the three difficulties: the figures, both 双向细目表 and the three charts drawn as
// SVG by the chart library (its drawing without a page, the work the panel does after the paper has
// loaded, short of the browser's layout); then the Word and Excel exports' build and pack.
import { Packer } from "docx";
import { describe, it } from "vitest";
import type { Category, PaperDetail } from "@/lib/records";
import { buildAnalysisDocument } from "@/papers/analysis/analysis-document";
import { itemsOfPaper } from "@/papers/analysis/analysis-items";
import { buildAnalysisWorkbook } from "@/papers/analysis/analysis-workbook";
import { chartSvg } from "@/papers/analysis/chart-render";
import { analysisCharts } from "@/papers/analysis/chart-spec";
import { analysePaper } from "@/papers/analysis/paper-analysis";
import { buildSpecTable } from "@/papers/analysis/two-way-table";
import { generatedPaper } from "./generated-material";
import { measure } from "./measure";

const DIFFICULTIES = ["easy", "medium", "hard"] as const;

const categories: Category[] = Array.from({ length: 12 }, (_, i) => ({
  id: `c${i}`,
  name: `分类 ${i + 1}`,
  parentId: i < 3 ? null : `c${i % 3}`,
  sortOrder: i,
  updatedAt: "",
}));

/** The generated paper with knowledge points, categories, difficulties and scores spread over it. */
function taggedPaper(size: number): PaperDetail {
  const paper = generatedPaper({ questions: size, formulas: 0, pictures: [] });
  let n = 0;
  for (const section of paper.sections)
    for (const item of section.items) {
      const point = (k: number) => ({ kind: "knowledge" as const, value: `知识点 ${(k % 24) + 1}` });
      item.score = n % 4 === 0 ? 2.5 : 3;
      item.question = {
        ...item.question,
        difficulty: DIFFICULTIES[n % 3] ?? "medium",
        categoryId: `c${n % 12}`,
        tags: n % 5 === 0 ? [point(n), point(n + 7)] : [point(n)],
      };
      n++;
    }
  return paper;
}

describe("paper analysis", () => {
  const paper = taggedPaper(200);

  it("the analysis of a 200-item paper, figures to drawn charts", async () => {
    await measure(
      "analysis of a 200-item paper: figures, both tables, three charts drawn as SVG",
      { runs: 20, warmup: 3 },
      () => {
        const items = itemsOfPaper(paper);
        const analysis = analysePaper(items, categories);
        const tables = [
          buildSpecTable(items, "knowledge", categories),
          buildSpecTable(items, "category", categories),
        ];
        const svgs = analysisCharts(analysis).map((spec) => chartSvg(spec, 640).svg);
        return { analysis, tables, svgs };
      },
      ({ analysis, tables, svgs }) => {
        if (
          analysis.count !== 200 ||
          tables[0]?.rows.length !== 24 ||
          svgs.some((svg) => !svg.includes("<svg"))
        )
          throw new Error("the analysis of the generated paper is not what it should be");
      },
    );
  });

  it("the Word and Excel exports of that analysis", async () => {
    const items = itemsOfPaper(paper);
    const analysis = analysePaper(items, categories);
    const input = {
      title: paper.title,
      analysis,
      table: buildSpecTable(items, "knowledge", categories),
      statedTotal: null,
    };
    await measure("analysis Word document (no pictures), 200 items: build and pack", { runs: 10 }, async () =>
      Packer.toBuffer(buildAnalysisDocument({ ...input, pictures: [] })),
    );
    await measure("analysis workbook, 200 items: build and pack", { runs: 10 }, () =>
      buildAnalysisWorkbook(input),
    );
  });
});
