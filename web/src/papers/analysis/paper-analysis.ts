// The paper's figures: count, total, difficulty coefficient and the score split by type, difficulty,
// category and knowledge point. Plain functions over the analysis items; no React here.
import type { Category } from "@/lib/records";
import {
  DIFFICULTIES,
  DIFFICULTY_LABELS,
  type Difficulty,
  QUESTION_TYPES,
  questionTypeLabel,
} from "@/lib/records";
import type { AnalysisItem } from "./analysis-items";
import { categoryPaths } from "./category-paths";
import { sumScores } from "./score";

/** The expected score rate of an item by its difficulty; an unrated item counts as medium. */
export const DIFFICULTY_RATES: Record<Difficulty, number> = { easy: 0.85, medium: 0.65, hard: 0.4 };

/** Where an item without a stated difficulty is counted (the coefficient and the table agree). */
export const UNRATED_AS: Difficulty = "medium";

export const UNTAGGED_LABEL = "未标注知识点";
export const UNCATEGORISED_LABEL = "未分类";

/** A group of items: its label, the item numbers, their count and score. */
export type Bucket = { key: string; label: string; numbers: number[]; count: number; score: number };

export type PaperAnalysis = {
  count: number;
  /** Sub-questions inside composite items, counted with their item. */
  parts: number;
  /** The sum of the item scores: the table's grand total. */
  score: number;
  /**
   * Score-weighted expected score rate, rounded to two places; weighted by item count when no item
   * has a score yet (the composer's cart); null for an empty paper.
   */
  coefficient: number | null;
  coefficientBasis: "score" | "count";
  /** Items without a known difficulty, counted as medium. */
  unrated: number;
  byType: Bucket[];
  byDifficulty: Bucket[];
  byCategory: Bucket[];
  /** Each knowledge point with every item tagged with it, then the untagged items when any. */
  byKnowledge: Bucket[];
  untagged: AnalysisItem[];
  /** Numbers of the items with two or more knowledge points: they appear in several rows. */
  multiTagged: number[];
};

export function difficultyOf(item: Pick<AnalysisItem, "difficulty">): Difficulty {
  return item.difficulty ?? UNRATED_AS;
}

/** Groups items under one or several keys each, in the order `order` gives the keys. */
export function groupItems(
  items: readonly AnalysisItem[],
  keysOf: (item: AnalysisItem) => readonly string[],
  order: readonly { key: string; label: string }[],
  keepEmpty = false,
): Bucket[] {
  const members = new Map<string, AnalysisItem[]>();
  for (const item of items)
    for (const key of keysOf(item)) {
      const list = members.get(key);
      if (list) list.push(item);
      else members.set(key, [item]);
    }
  return order.flatMap(({ key, label }) => {
    const list = members.get(key) ?? [];
    if (list.length === 0 && !keepEmpty) return [];
    return [
      {
        key,
        label,
        numbers: list.map((item) => item.number),
        count: list.length,
        score: sumScores(list.map((item) => item.score)),
      },
    ];
  });
}

/** The types present, in the bank's type order, unknown values after them. */
export function typeOrder(items: readonly AnalysisItem[]): { key: string; label: string }[] {
  const present = new Set(items.map((item) => item.type));
  const known = QUESTION_TYPES.filter((type) => present.has(type));
  const unknown = [...present].filter((type) => !(QUESTION_TYPES as readonly string[]).includes(type));
  return [...known, ...unknown].map((key) => ({
    key,
    label: key === "unknown" ? "未知题型" : questionTypeLabel(key),
  }));
}

export const DIFFICULTY_ORDER = DIFFICULTIES.map((key) => ({ key, label: DIFFICULTY_LABELS[key] }));

/** Knowledge points in the order they first appear in the paper, the untagged row last. */
export function knowledgeOrder(items: readonly AnalysisItem[]): { key: string; label: string }[] {
  const seen = new Set<string>();
  for (const item of items) for (const point of item.knowledge) seen.add(point);
  const order = [...seen].map((point) => ({ key: `k:${point}`, label: point }));
  if (items.some((item) => item.knowledge.length === 0))
    order.push({ key: "untagged", label: UNTAGGED_LABEL });
  return order;
}

export function knowledgeKeys(item: AnalysisItem): string[] {
  return item.knowledge.length === 0 ? ["untagged"] : item.knowledge.map((point) => `k:${point}`);
}

/** The item's category key: its id, or the uncategorised row. */
export function categoryKey(item: AnalysisItem): string {
  return item.categoryId === null ? "uncategorised" : `c:${item.categoryId}`;
}

/**
 * Categories holding items, in the category tree's order and named by their path from the root;
 * a category the tree does not know keeps the name the question carries; the uncategorised last.
 */
export function categoryOrder(
  items: readonly AnalysisItem[],
  categories: readonly Category[],
): { key: string; label: string; depth: number }[] {
  const paths = categoryPaths(categories);
  const used = new Map<string, AnalysisItem>();
  for (const item of items) if (!used.has(categoryKey(item))) used.set(categoryKey(item), item);
  const order: { key: string; label: string; depth: number }[] = [];
  for (const row of paths) {
    const key = `c:${row.id}`;
    if (used.has(key)) order.push({ key, label: row.path, depth: row.depth });
  }
  for (const [key, item] of used)
    if (key !== "uncategorised" && !order.some((row) => row.key === key))
      order.push({ key, label: item.categoryName ?? "未知分类", depth: 0 });
  if (used.has("uncategorised")) order.push({ key: "uncategorised", label: UNCATEGORISED_LABEL, depth: 0 });
  return order;
}

function coefficientOf(
  items: readonly AnalysisItem[],
  total: number,
): Pick<PaperAnalysis, "coefficient" | "coefficientBasis"> {
  if (items.length === 0) return { coefficient: null, coefficientBasis: "score" };
  const byScore = total > 0;
  let weighted = 0;
  let weights = 0;
  for (const item of items) {
    const weight = byScore ? item.score : 1;
    weighted += weight * DIFFICULTY_RATES[difficultyOf(item)];
    weights += weight;
  }
  return {
    coefficient: Math.round((weighted / weights) * 100) / 100,
    coefficientBasis: byScore ? "score" : "count",
  };
}

export function analysePaper(
  items: readonly AnalysisItem[],
  categories: readonly Category[] = [],
): PaperAnalysis {
  const score = sumScores(items.map((item) => item.score));
  return {
    count: items.length,
    parts: items.reduce((sum, item) => sum + item.parts, 0),
    score,
    ...coefficientOf(items, score),
    unrated: items.filter((item) => item.difficulty === null).length,
    byType: groupItems(items, (item) => [item.type], typeOrder(items)),
    // All three difficulties, also when one has no item: the split reads the same on every paper.
    byDifficulty: groupItems(items, (item) => [difficultyOf(item)], DIFFICULTY_ORDER, true),
    byCategory: groupItems(items, (item) => [categoryKey(item)], categoryOrder(items, categories)),
    byKnowledge: groupItems(items, knowledgeKeys, knowledgeOrder(items)),
    untagged: items.filter((item) => item.knowledge.length === 0),
    multiTagged: items.filter((item) => item.knowledge.length > 1).map((item) => item.number),
  };
}
