// The add-questions picker's filters: the page request, its cache key and the chips that list them.
import type { Category, QuestionListFilters, QuestionListRequest } from "@/lib/records";
import { categoryOptionLabel, difficultyLabel, flattenCategoryTree, questionTypeLabel } from "@/lib/records";

export const PICKER_PAGE_SIZE = 10;
/** The category choice for questions with no category; sent as the text "null". */
export const UNCATEGORISED = "null";

/** The empty text stands for a filter left at its "all" entry. */
export type PickerFilters = { keyword: string; type: string; difficulty: string; category: string };

export const NO_PICKER_FILTERS: PickerFilters = { keyword: "", type: "", difficulty: "", category: "" };

export function pickerKey(page: number, filters: PickerFilters) {
  return [
    "question-picker",
    page,
    filters.keyword,
    filters.type,
    filters.difficulty,
    filters.category,
  ] as const;
}

/** No status filter is sent: the picker offers questions of any status. */
export function pickerRequest(page: number, filters: PickerFilters): QuestionListRequest {
  const sent: QuestionListFilters = {};
  const keyword = filters.keyword.trim();
  if (keyword !== "") sent.search = keyword;
  if (filters.type !== "") sent.type = filters.type;
  if (filters.difficulty !== "") sent.difficulty = filters.difficulty;
  if (filters.category !== "") sent.categoryId = filters.category;
  return { page, pageSize: PICKER_PAGE_SIZE, filters: sent };
}

export function hasPickerFilters(filters: PickerFilters): boolean {
  return (
    filters.keyword.trim() !== "" ||
    filters.type !== "" ||
    filters.difficulty !== "" ||
    filters.category !== ""
  );
}

/** The "当前筛选" chips, in filter order. */
export function filterChips(filters: PickerFilters, categories: readonly Category[]): string[] {
  const chips: string[] = [];
  const keyword = filters.keyword.trim();
  if (keyword !== "") chips.push(`关键词：${keyword}`);
  if (filters.type !== "") chips.push(`题型：${questionTypeLabel(filters.type)}`);
  if (filters.difficulty !== "") chips.push(`难度：${difficultyLabel(filters.difficulty)}`);
  if (filters.category !== "") {
    const row = flattenCategoryTree(categories).find((r) => r.id === filters.category);
    const name =
      filters.category === UNCATEGORISED ? "未分类" : row ? categoryOptionLabel(row) : filters.category;
    chips.push(`分类：${name}（含子类）`);
  }
  return chips;
}

/** Total pages at ten a page, at least one. */
export function pickerPages(total: number): number {
  return Math.max(1, Math.ceil(total / PICKER_PAGE_SIZE));
}
