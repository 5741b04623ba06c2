// The composer's filters: what the user picked, the list request and cache key they give, and the
// edits that send the list back to its first page.
import type { Difficulty, QuestionListFilters, QuestionListRequest, QuestionType } from "@/lib/records";

export const COMPOSER_PAGE_SIZE = 12;

export type ComposerFilters = {
  keyword: string;
  type: QuestionType | "all";
  difficulty: Difficulty | "all";
  /** In the order they were ticked. */
  categoryIds: readonly string[];
  /** From 1. */
  page: number;
};

export const INITIAL_FILTERS: ComposerFilters = {
  keyword: "",
  type: "all",
  difficulty: "all",
  categoryIds: [],
  page: 1,
};

/** A filter narrows the list: a keyword that is not blank, a type, a difficulty or a ticked category. */
export function isFilterActive(filters: ComposerFilters): boolean {
  return (
    filters.keyword.trim() !== "" ||
    filters.type !== "all" ||
    filters.difficulty !== "all" ||
    filters.categoryIds.length > 0
  );
}

export function composerListRequest(filters: ComposerFilters): QuestionListRequest {
  const wanted: QuestionListFilters = {};
  const search = filters.keyword.trim();
  if (search !== "") wanted.search = search;
  if (filters.type !== "all") wanted.type = filters.type;
  if (filters.difficulty !== "all") wanted.difficulty = filters.difficulty;
  // The server widens each category to its sub-categories.
  if (filters.categoryIds.length > 0) wanted.categoryId = filters.categoryIds.join(",");
  return { page: filters.page, pageSize: COMPOSER_PAGE_SIZE, filters: wanted };
}

export function composerQueryKey(filters: ComposerFilters) {
  return [
    "assemble-questions",
    filters.page,
    filters.keyword,
    filters.type,
    filters.difficulty,
    filters.categoryIds.join(","),
  ] as const;
}

/** Applies one filter edit; every edit but a page turn starts again at page 1. */
export type FilterEdit =
  | { kind: "keyword"; keyword: string }
  | { kind: "type"; type: ComposerFilters["type"] }
  | { kind: "difficulty"; difficulty: ComposerFilters["difficulty"] }
  | { kind: "category"; id: string; ticked: boolean }
  | { kind: "clear" }
  | { kind: "page"; page: number };

export function editFilters(filters: ComposerFilters, edit: FilterEdit): ComposerFilters {
  switch (edit.kind) {
    case "keyword":
      return { ...filters, keyword: edit.keyword, page: 1 };
    case "type":
      return { ...filters, type: edit.type, page: 1 };
    case "difficulty":
      return { ...filters, difficulty: edit.difficulty, page: 1 };
    case "category": {
      const without = filters.categoryIds.filter((id) => id !== edit.id);
      return { ...filters, categoryIds: edit.ticked ? [...without, edit.id] : without, page: 1 };
    }
    case "clear":
      return INITIAL_FILTERS;
    case "page":
      return { ...filters, page: Math.max(1, edit.page) };
  }
}

/** Pages of 12, at least one. */
export function composerPageCount(total: number): number {
  return Math.max(1, Math.ceil(total / COMPOSER_PAGE_SIZE));
}
