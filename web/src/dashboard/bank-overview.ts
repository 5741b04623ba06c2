// The bank overview chart's figures: questions per type and difficulty. Each count is the total of
// a one-row list page filtered by one type and one difficulty, which the server answers from the
// per-type, per-difficulty counts it keeps, without counting the bank.
import {
  DIFFICULTIES,
  DIFFICULTY_LABELS,
  type Difficulty,
  QUESTION_TYPE_LABELS,
  QUESTION_TYPES,
  type QuestionType,
} from "@/lib/records/enums";
import type { QuestionListSearch } from "@/lib/records/list-search";

export type OverviewCell = { type: QuestionType; difficulty: Difficulty };

/** Every type with every difficulty, types outermost. */
export const OVERVIEW_CELLS: readonly OverviewCell[] = QUESTION_TYPES.flatMap((type) =>
  DIFFICULTIES.map((difficulty) => ({ type, difficulty })),
);

/** The list page whose total is the cell's count; its cache entry is invalidated with every list's. */
export function overviewSearch(cell: OverviewCell): QuestionListSearch {
  return { page: 1, pageSize: 1, type: cell.type, difficulty: cell.difficulty };
}

export type OverviewSeries = { difficulty: Difficulty; label: string; counts: number[] };

export type BankOverview = {
  /** Type labels along the axis. */
  types: string[];
  /** One series per difficulty, a count per type. */
  series: OverviewSeries[];
  total: number;
  description: string;
};

/** The counts in OVERVIEW_CELLS order made into the chart's series and its text alternative. */
export function bankOverview(counts: readonly number[]): BankOverview {
  const countOf = (type: number, difficulty: number) => counts[type * DIFFICULTIES.length + difficulty] ?? 0;
  const series = DIFFICULTIES.map((difficulty, d) => ({
    difficulty,
    label: DIFFICULTY_LABELS[difficulty],
    counts: QUESTION_TYPES.map((_type, t) => countOf(t, d)),
  }));
  const total = counts.reduce((sum, n) => sum + n, 0);
  const parts = QUESTION_TYPES.map((type, t) => {
    const byDifficulty = series.map((s) => `${s.label} ${s.counts[t]}`).join("、");
    return `${QUESTION_TYPE_LABELS[type]}：${byDifficulty}`;
  });
  return {
    types: QUESTION_TYPES.map((type) => QUESTION_TYPE_LABELS[type]),
    series,
    total,
    description: `按题型与难度统计的题目数量，共 ${total} 道。${parts.join("；")}。`,
  };
}
