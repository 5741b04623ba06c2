// The three charts of the analysis as plain data, with the sentence that stands for each one in
// assistive technology. The chart library sees only these records (chart-render.ts).
import type { Bucket, PaperAnalysis } from "./paper-analysis";
import { UNTAGGED_LABEL } from "./paper-analysis";
import { scoreText } from "./score";

/** Colours by meaning, so both themes can pick their own shade. */
export type Tone = "series" | "easy" | "medium" | "hard" | "muted";

export type ChartDatum = { label: string; value: number; tone: Tone };

export type ChartSpec = {
  key: "types" | "difficulty" | "knowledge";
  title: string;
  /** "column" for a few groups, "bar" (horizontal) for lists that may grow long. */
  kind: "column" | "bar";
  unit: "分" | "题";
  data: ChartDatum[];
  /** The chart in one sentence: its text alternative. */
  description: string;
};

const DIFFICULTY_TONES: Record<string, Tone> = { easy: "easy", medium: "medium", hard: "hard" };

function describe(title: string, unit: string, data: readonly ChartDatum[]): string {
  if (data.length === 0) return `${title}：暂无题目。`;
  return `${title}：${data.map((d) => `${d.label} ${scoreText(d.value)} ${unit}`).join("，")}。`;
}

function spec(
  key: ChartSpec["key"],
  title: string,
  kind: ChartSpec["kind"],
  buckets: readonly Bucket[],
  byScore: boolean,
  toneOf: (bucket: Bucket) => Tone,
): ChartSpec {
  const unit = byScore ? "分" : "题";
  const data = buckets.map((b) => ({ label: b.label, value: byScore ? b.score : b.count, tone: toneOf(b) }));
  const shown = byScore ? title : `${title}（按题数）`;
  return { key, title: shown, kind, unit, data, description: describe(shown, unit, data) };
}

/**
 * "题型分值", "难度分布" and "知识点覆盖". While no item has a score (the composer's cart) they count
 * items instead, and their titles say so.
 */
export function analysisCharts(analysis: PaperAnalysis): ChartSpec[] {
  const byScore = analysis.score > 0;
  return [
    spec("types", "题型分值", "column", analysis.byType, byScore, () => "series"),
    spec(
      "difficulty",
      "难度分布",
      "column",
      analysis.byDifficulty,
      byScore,
      (b) => DIFFICULTY_TONES[b.key] ?? "series",
    ),
    spec("knowledge", "知识点覆盖", "bar", analysis.byKnowledge, byScore, (b) =>
      b.label === UNTAGGED_LABEL && b.key === "untagged" ? "muted" : "series",
    ),
  ];
}
