// The 双向细目表: rows of knowledge points (or categories) against the question types present and the
// three difficulties, each cell the item numbers and their score. An item with two knowledge points
// sits in both rows; the column totals and the grand total count every item once.
import type { Category } from "@/lib/records";
import type { AnalysisItem } from "./analysis-items";
import {
  categoryKey,
  categoryOrder,
  DIFFICULTY_ORDER,
  difficultyOf,
  knowledgeKeys,
  knowledgeOrder,
  typeOrder,
} from "./paper-analysis";
import { scoreText, sumScores } from "./score";

export type TableMode = "knowledge" | "category";

export type TableColumn = { key: string; label: string; group: "type" | "difficulty" };

export type TableCell = { numbers: number[]; count: number; score: number };

export type TableRow = { key: string; label: string; depth: number; cells: TableCell[]; total: TableCell };

export type SpecTable = {
  mode: TableMode;
  columns: TableColumn[];
  rows: TableRow[];
  /** Per column, every item once. */
  totals: TableCell[];
  /** Every item once: the sum of the item scores, the paper's total. */
  total: TableCell;
  /** Item numbers listed in more than one row (knowledge mode only). */
  shared: number[];
  /** No item has a score yet (the composer's cart): cells say how many items they hold instead. */
  byCount: boolean;
};

function cellOf(items: readonly AnalysisItem[]): TableCell {
  return {
    numbers: items.map((item) => item.number),
    count: items.length,
    score: sumScores(items.map((item) => item.score)),
  };
}

function columnMatches(column: TableColumn, item: AnalysisItem): boolean {
  return column.group === "type" ? item.type === column.key : difficultyOf(item) === column.key;
}

export function buildSpecTable(
  items: readonly AnalysisItem[],
  mode: TableMode,
  categories: readonly Category[] = [],
): SpecTable {
  const columns: TableColumn[] = [
    ...typeOrder(items).map((c) => ({ ...c, group: "type" as const })),
    ...DIFFICULTY_ORDER.map((c) => ({ ...c, group: "difficulty" as const })),
  ];
  const order =
    mode === "knowledge"
      ? knowledgeOrder(items).map((row) => ({ ...row, depth: 0 }))
      : categoryOrder(items, categories);
  const keysOf = mode === "knowledge" ? knowledgeKeys : (item: AnalysisItem) => [categoryKey(item)];
  const rows = order.map(({ key, label, depth }) => {
    const members = items.filter((item) => keysOf(item).includes(key));
    return {
      key,
      label,
      depth,
      cells: columns.map((column) => cellOf(members.filter((item) => columnMatches(column, item)))),
      total: cellOf(members),
    };
  });
  return {
    mode,
    columns,
    rows,
    totals: columns.map((column) => cellOf(items.filter((item) => columnMatches(column, item)))),
    total: cellOf(items),
    shared: mode === "knowledge" ? items.filter((i) => i.knowledge.length > 1).map((i) => i.number) : [],
    byCount: items.length > 0 && items.every((item) => item.score === 0),
  };
}

/**
 * Item numbers as a teacher lists them: runs of three or more as "3–5", the rest joined by "、";
 * a number in `marked` carries "*" and is never folded into a run.
 */
export function numbersText(numbers: readonly number[], marked: ReadonlySet<number> = new Set()): string {
  const sorted = [...new Set(numbers)].sort((a, b) => a - b);
  const parts: string[] = [];
  let i = 0;
  while (i < sorted.length) {
    const start = sorted[i] as number;
    if (marked.has(start)) {
      parts.push(`${start}*`);
      i++;
      continue;
    }
    let end = i;
    while (
      end + 1 < sorted.length &&
      sorted[end + 1] === (sorted[end] as number) + 1 &&
      !marked.has(sorted[end + 1] as number)
    )
      end++;
    if (end - i >= 2) {
      parts.push(`${start}–${sorted[end]}`);
      i = end + 1;
    } else {
      parts.push(String(start));
      i++;
    }
  }
  return parts.join("、");
}

/** What a cell amounts to: "12 分", or "3 题" while no item has a score. */
export function cellAmount(cell: TableCell, byCount: boolean): string {
  return byCount ? `${cell.count} 题` : `${scoreText(cell.score)} 分`;
}

/** One line for a cell: "1–3、5（12 分）", empty for an empty cell. */
export function cellText(cell: TableCell, marked?: ReadonlySet<number>, byCount = false): string {
  return cell.count === 0 ? "" : `${numbersText(cell.numbers, marked)}（${cellAmount(cell, byCount)}）`;
}
