// The address-bar state of the question and paper lists, and the list request it turns into.
import type { ListSort, QuestionListFilters, QuestionListRequest } from "./records";

export const DEFAULT_PAGE = 1;
export const DEFAULT_PAGE_SIZE = 20;
export const MAX_PAGE_SIZE = 200;

export type PaperListSearch = {
  page: number;
  pageSize: number;
  sort?: string;
  search?: string;
};

export type QuestionListSearch = PaperListSearch & {
  type?: string;
  difficulty?: string;
  category?: string;
  status?: string;
  tags?: string;
};

function readInteger(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isInteger(number) ? number : null;
}

function readPage(value: unknown): number {
  const page = readInteger(value);
  return page !== null && page >= 1 ? page : DEFAULT_PAGE;
}

function readPageSize(value: unknown): number {
  const size = readInteger(value);
  return size !== null && size >= 1 && size <= MAX_PAGE_SIZE ? size : DEFAULT_PAGE_SIZE;
}

function readText(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A sort "field.asc" or "field.desc", split at its first "."; anything else means no sort. */
export function parseListSort(value: string | null | undefined): ListSort | undefined {
  if (!value) return undefined;
  const dot = value.indexOf(".");
  if (dot <= 0) return undefined;
  const field = value.slice(0, dot);
  const order = value.slice(dot + 1);
  return order === "asc" || order === "desc" ? { field, order } : undefined;
}

export function formatListSort(sort: ListSort | undefined): string | undefined {
  return sort ? `${sort.field}.${sort.order}` : undefined;
}

function readSort(value: unknown): string | undefined {
  const text = readText(value);
  return text !== undefined && parseListSort(text) ? text : undefined;
}

function withoutUndefined<T extends Record<string, unknown>>(record: T): T {
  for (const key of Object.keys(record)) if (record[key] === undefined) delete record[key];
  return record;
}

/** Reads the papers list route's search parameters. */
export function readPaperListSearch(raw: Record<string, unknown>): PaperListSearch {
  return withoutUndefined({
    page: readPage(raw.page),
    pageSize: readPageSize(raw.pageSize),
    sort: readSort(raw.sort),
    search: readText(raw.search),
  });
}

/** Reads the question list route's search parameters; invalid values fall back or drop out. */
export function readQuestionListSearch(raw: Record<string, unknown>): QuestionListSearch {
  return withoutUndefined({
    ...readPaperListSearch(raw),
    type: readText(raw.type),
    difficulty: readText(raw.difficulty),
    category: readText(raw.category),
    status: readText(raw.status),
    tags: readText(raw.tags),
  });
}

/** The search as it goes into the address: defaults and empty values left out. */
export function writeListSearch<T extends PaperListSearch>(search: T): Partial<T> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(search)) {
    if (value === undefined || value === "") continue;
    if (key === "page" && value === DEFAULT_PAGE) continue;
    if (key === "pageSize" && value === DEFAULT_PAGE_SIZE) continue;
    out[key] = value;
  }
  return out as Partial<T>;
}

export function splitFilterValues(value: string | undefined): string[] {
  return (value ?? "")
    .split(",")
    .map((v) => v.trim())
    .filter((v) => v !== "");
}

/** The list request for one question list state. */
export function questionListRequest(search: QuestionListSearch): QuestionListRequest {
  const filters: QuestionListFilters = {};
  if (search.type) filters.type = search.type;
  if (search.difficulty) filters.difficulty = search.difficulty;
  if (search.search) filters.search = search.search;
  if (search.status) filters.status = search.status;
  if (search.category) filters.categoryId = search.category;
  const tags = splitFilterValues(search.tags);
  if (tags.length > 0) filters.tags = tags;
  const request: QuestionListRequest = { page: search.page, pageSize: search.pageSize, filters };
  const sort = parseListSort(search.sort);
  if (sort) request.sort = sort;
  return request;
}
