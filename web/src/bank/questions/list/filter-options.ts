// The toolbar's five filters: their option lists, the text on each filter button and the chips of
// the "已选筛选" row.
import { categoryOptionLabel, flattenCategoryTree } from "@/lib/records/category-tree";
import { DIFFICULTY_CHOICES, QUESTION_STATUS_CHOICES, QUESTION_TYPE_CHOICES } from "@/lib/records/enums";
import type { Category, TagUsage } from "@/lib/records/records";
import { type ColumnFilter, type FilterColumn, filterValues } from "./list-address";

export type FilterOption = { label: string; value: string };
export type FilterDefinition = {
  column: Exclude<FilterColumn, "title">;
  title: string;
  options: FilterOption[];
};

export const UNCATEGORISED = { label: "未分类", value: "null" } as const;

export function categoryFilterOptions(categories: readonly Category[]): FilterOption[] {
  return [
    UNCATEGORISED,
    ...flattenCategoryTree(categories).map((row) => ({ label: categoryOptionLabel(row), value: row.id })),
  ];
}

export function tagFilterOptions(tags: readonly TagUsage[]): FilterOption[] {
  return tags.map((tag) => ({ label: `${tag.value} (${tag.count})`, value: tag.value }));
}

/** The five filters in toolbar order. */
export function filterDefinitions(
  categories: readonly Category[],
  tags: readonly TagUsage[],
): FilterDefinition[] {
  return [
    { column: "categoryId", title: "类别（含子类）", options: categoryFilterOptions(categories) },
    { column: "type", title: "题型", options: [...QUESTION_TYPE_CHOICES] },
    { column: "difficulty", title: "难度", options: [...DIFFICULTY_CHOICES] },
    { column: "status", title: "状态", options: [...QUESTION_STATUS_CHOICES] },
    { column: "tags", title: "标签", options: tagFilterOptions(tags) },
  ];
}

/** A label as a chip shows it: without the tree indentation and "└ ". */
export function chipLabel(label: string): string {
  return label.replace(/^[\s\u00a0]*(└ )?/, "");
}

function labelOf(definition: FilterDefinition, value: string): string {
  return definition.options.find((o) => o.value === value)?.label ?? value;
}

/** The chosen labels a filter button lists; more than two read as a count. */
export function filterButtonLabels(definition: FilterDefinition, selected: readonly string[]): string[] {
  if (selected.length > 2) return [`已选择 ${selected.length} 项`];
  return selected.map((value) => chipLabel(labelOf(definition, value)));
}

export type FilterChip = { column: FilterDefinition["column"]; title: string; value: string; label: string };

export function filterChips(
  definitions: readonly FilterDefinition[],
  columnFilters: readonly ColumnFilter[],
): FilterChip[] {
  return definitions.flatMap((definition) =>
    filterValues(columnFilters, definition.column).map((value) => ({
      column: definition.column,
      title: definition.title,
      value,
      label: chipLabel(labelOf(definition, value)),
    })),
  );
}

/** Matches an option against the list's search text, ignoring case and indentation. */
export function optionMatches(option: FilterOption, query: string): boolean {
  const needle = query.trim().toLowerCase();
  return needle === "" || chipLabel(option.label).toLowerCase().includes(needle);
}
