// The question list's address: what the table reads from it, and the address each change writes.
// Every writer returns a whole new search; the route replaces the history entry with it.
import {
  DEFAULT_PAGE,
  DEFAULT_PAGE_SIZE,
  formatListSort,
  parseListSort,
  type QuestionListSearch,
  splitFilterValues,
} from "@/lib/records/list-search";

/** The table columns that filter, each with its address key. `title` filters through the search text. */
export const FILTER_KEYS = {
  title: "search",
  type: "type",
  difficulty: "difficulty",
  categoryId: "category",
  status: "status",
  tags: "tags",
} as const;

export type FilterColumn = keyof typeof FILTER_KEYS;
export type ColumnFilter = { id: FilterColumn; value: string | string[] };
export type ColumnSort = { id: string; desc: boolean };

export type ListState = {
  pageIndex: number;
  pageSize: number;
  sorting: ColumnSort[];
  columnFilters: ColumnFilter[];
};

const FILTER_COLUMNS = Object.keys(FILTER_KEYS) as FilterColumn[];

export function readListState(search: QuestionListSearch): ListState {
  const sort = parseListSort(search.sort);
  const columnFilters: ColumnFilter[] = [];
  for (const id of FILTER_COLUMNS) {
    const raw = search[FILTER_KEYS[id]];
    if (raw === undefined || raw === "") continue;
    columnFilters.push({ id, value: id !== "title" && raw.includes(",") ? splitFilterValues(raw) : raw });
  }
  return {
    pageIndex: search.page - 1,
    pageSize: search.pageSize,
    sorting: sort ? [{ id: sort.field, desc: sort.order === "desc" }] : [],
    columnFilters,
  };
}

/** The values a filter column holds, as a list. */
export function filterValues(filters: readonly ColumnFilter[], id: FilterColumn): string[] {
  const value = filters.find((f) => f.id === id)?.value;
  if (value === undefined) return [];
  return Array.isArray(value) ? value : id === "title" ? [value] : splitFilterValues(value);
}

export function withPage(
  search: QuestionListSearch,
  pageIndex: number,
  pageSize: number,
): QuestionListSearch {
  return { ...search, page: pageIndex + 1, pageSize };
}

/** A new page size keeps the current page's first row in view. */
export function withPageSize(search: QuestionListSearch, pageSize: number): QuestionListSearch {
  const firstRow = (search.page - 1) * search.pageSize;
  return withPage(search, Math.floor(firstRow / pageSize), pageSize);
}

/** A sort change returns to the first page; one column sorts at a time. */
export function withSorting(search: QuestionListSearch, sorting: readonly ColumnSort[]): QuestionListSearch {
  const first = sorting[0];
  const next: QuestionListSearch = { ...search, page: DEFAULT_PAGE };
  const sort = first ? formatListSort({ field: first.id, order: first.desc ? "desc" : "asc" }) : undefined;
  if (sort) next.sort = sort;
  else delete next.sort;
  return next;
}

/** Any filter or search change starts from a clean address: page 1, default size, no sort. */
export function withFilters(columnFilters: readonly ColumnFilter[]): QuestionListSearch {
  const next: QuestionListSearch = { page: DEFAULT_PAGE, pageSize: DEFAULT_PAGE_SIZE };
  for (const filter of columnFilters) {
    const text = Array.isArray(filter.value) ? filter.value.join(",") : filter.value;
    if (text !== "") next[FILTER_KEYS[filter.id]] = text;
  }
  return next;
}

/** One filter column set to `values` (none removes it); the others stay. */
export function setFilter(
  columnFilters: readonly ColumnFilter[],
  id: FilterColumn,
  values: readonly string[],
): ColumnFilter[] {
  const rest = columnFilters.filter((f) => f.id !== id);
  if (values.length === 0) return rest;
  return [...rest, { id, value: id === "title" ? values.join("") : [...values] }];
}

export function resetSearch(): QuestionListSearch {
  return { page: DEFAULT_PAGE, pageSize: DEFAULT_PAGE_SIZE };
}

export function isFiltered(search: QuestionListSearch): boolean {
  return FILTER_COLUMNS.some((id) => (search[FILTER_KEYS[id]] ?? "") !== "");
}

export function pageCount(total: number, pageSize: number): number {
  return Math.ceil(total / pageSize);
}

export const ELLIPSIS = "...";

/** Pages 1 and m, and those within 2 of n; each run of skipped pages becomes one "...". */
export function pageNumbers(pages: number, current: number): (number | typeof ELLIPSIS)[] {
  const out: (number | typeof ELLIPSIS)[] = [];
  for (let p = 1; p <= pages; p++) {
    if (p === 1 || p === pages || Math.abs(p - current) <= 2) out.push(p);
    else if (out[out.length - 1] !== ELLIPSIS) out.push(ELLIPSIS);
  }
  return out;
}
