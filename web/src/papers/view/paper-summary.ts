// The figures the paper view derives from the loaded record on every draw; no React here.
import type { PaperDetail, PaperSection } from "@/lib/records";
import { itemScore } from "@/lib/records";

export type SectionTotal = { count: number; sum: number };

export function sectionTotal(section: Pick<PaperSection, "items">): SectionTotal {
  return {
    count: section.items.length,
    sum: section.items.reduce((sum, item) => sum + itemScore(item), 0),
  };
}

/** "{count} 道题 · 合计 {sum} 分" under a section's title. */
export function sectionTotalText(section: Pick<PaperSection, "items">): string {
  const { count, sum } = sectionTotal(section);
  return `${count} 道题 · 合计 ${sum} 分`;
}

export type PaperSummary = {
  sections: number;
  questions: number;
  /** The score tile: the stated total, or the item score sum when the paper states none. */
  scoreLabel: "总分" | "合计分值";
  score: number;
};

export function paperSummary(paper: Pick<PaperDetail, "sections" | "totalScore">): PaperSummary {
  let questions = 0;
  let sum = 0;
  for (const section of paper.sections) {
    const total = sectionTotal(section);
    questions += total.count;
    sum += total.sum;
  }
  const stated = typeof paper.totalScore === "number";
  return {
    sections: paper.sections.length,
    questions,
    scoreLabel: stated ? "总分" : "合计分值",
    score: stated ? (paper.totalScore as number) : sum,
  };
}

/**
 * How the items' scores fall short of or exceed the paper's stated total, e.g.
 * "各题分值合计 82 分，比总分 100 分少 18 分"; null when the paper states none or they agree.
 */
export function scoreDifferenceText(paper: Pick<PaperDetail, "sections" | "totalScore">): string | null {
  if (typeof paper.totalScore !== "number") return null;
  const sum = paper.sections.reduce((total, section) => total + sectionTotal(section).sum, 0);
  const difference = sum - paper.totalScore;
  if (difference === 0) return null;
  const side = difference < 0 ? "少" : "多";
  return `各题分值合计 ${sum} 分，比总分 ${paper.totalScore} 分${side} ${Math.abs(difference)} 分`;
}

/** Every question the paper holds, whatever section holds it. */
export function paperQuestionIds(paper: Pick<PaperDetail, "sections">): Set<string> {
  return new Set(paper.sections.flatMap((section) => section.items.map((item) => item.questionId)));
}
