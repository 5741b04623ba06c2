// The texts the panel and both exports share: the summary figures, their notes, the table's headings
// and the file names. No React here.
import { exportFileName } from "../export/file-name";
import type { Bucket, PaperAnalysis } from "./paper-analysis";
import { scoreText } from "./score";
import type { SpecTable, TableMode } from "./two-way-table";

export const ANALYSIS_TITLE = "试卷分析";
export const TABLE_TITLE = "双向细目表";
export const NUMBERING_NOTE = "题号按全卷顺序连续编号；综合题的小题随所在题目计分。";

export type SummaryFigure = { label: string; value: string };

export function coefficientText(analysis: PaperAnalysis): string {
  return analysis.coefficient === null ? "—" : analysis.coefficient.toFixed(2);
}

export function summaryFigures(analysis: PaperAnalysis): SummaryFigure[] {
  const parts = analysis.parts > 0 ? `（含 ${analysis.parts} 小题）` : "";
  return [
    { label: "题目数", value: `${analysis.count} 道${parts}` },
    { label: "总分", value: `${scoreText(analysis.score)} 分` },
    { label: "难度系数", value: coefficientText(analysis) },
  ];
}

/** What a reader of the figures must know: how the coefficient was counted, and a total that disagrees. */
export function summaryNotes(analysis: PaperAnalysis, statedTotal: number | null): string[] {
  const notes = ["难度系数按分值加权的预估得分率计算：简单 0.85，中等 0.65，困难 0.40。"];
  if (analysis.unrated > 0) notes.push(`其中 ${analysis.unrated} 道题未标难度，按中等计。`);
  if (analysis.count > 0 && analysis.coefficientBasis === "count")
    notes.push("题目尚未设置分值，难度系数与图表按题数计算。");
  if (
    statedTotal !== null &&
    statedTotal > 0 &&
    Math.round(statedTotal * 100) !== Math.round(analysis.score * 100)
  )
    notes.push(
      `各题分值合计 ${scoreText(analysis.score)} 分，与试卷设定的总分 ${scoreText(statedTotal)} 分不一致。`,
    );
  return notes;
}

export const MULTI_TAG_NOTE = "标注多个知识点的题目在每个知识点下都计入，因此各知识点分值之和可能大于总分。";

export function untaggedHeading(count: number): string {
  return `未标注知识点的题目 ${count} 道`;
}

/** A bucket's share of the whole, "25%"; "—" when the whole is 0. */
export function shareText(part: number, whole: number): string {
  return whole > 0 ? `${Math.round((part / whole) * 1000) / 10}%` : "—";
}

/** The four split tables of the summary, each a title and its buckets. */
export function splitTables(
  analysis: PaperAnalysis,
): { title: string; rowLabel: string; buckets: Bucket[] }[] {
  return [
    { title: "按题型", rowLabel: "题型", buckets: analysis.byType },
    { title: "按难度", rowLabel: "难度", buckets: analysis.byDifficulty },
    { title: "按分类", rowLabel: "分类", buckets: analysis.byCategory },
    { title: "按知识点", rowLabel: "知识点", buckets: analysis.byKnowledge },
  ];
}

export function rowHeading(mode: TableMode): string {
  return mode === "knowledge" ? "知识点" : "分类";
}

/** The notes under the table. */
export function tableNotes(table: SpecTable, analysis: PaperAnalysis): string[] {
  const notes = [NUMBERING_NOTE];
  if (table.shared.length > 0)
    notes.push("标 * 的题目标注了多个知识点，在每个知识点行中都列出；列合计与总计中每题只计一次。");
  if (analysis.unrated > 0) notes.push(`未标难度的 ${analysis.unrated} 道题计入“中等”。`);
  return notes;
}

/** The paper export's file name with "-分析" before the extension. */
export function analysisFileName(title: string, extension: "docx" | "xlsx"): string {
  return `${exportFileName(title).replace(/\.docx$/, "")}-分析.${extension}`;
}
