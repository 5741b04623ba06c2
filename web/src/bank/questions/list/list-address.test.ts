import { describe, expect, it } from "vitest";
import type { QuestionListSearch } from "@/lib/records";
import {
  type ColumnFilter,
  isFiltered,
  pageCount,
  pageNumbers,
  readListState,
  resetSearch,
  setFilter,
  withFilters,
  withPageSize,
  withSorting,
} from "./list-address";

const base: QuestionListSearch = { page: 1, pageSize: 20 };

describe("reading the address", () => {
  it.each<[string, QuestionListSearch, ReturnType<typeof readListState>]>([
    ["defaults", base, { pageIndex: 0, pageSize: 20, sorting: [], columnFilters: [] }],
    [
      "sort, two types, a category and search text with a comma",
      {
        page: 3,
        pageSize: 10,
        sort: "updatedAt.desc",
        type: "single_choice,composite",
        category: "null",
        search: "a,b",
      },
      {
        pageIndex: 2,
        pageSize: 10,
        sorting: [{ id: "updatedAt", desc: true }],
        columnFilters: [
          { id: "title", value: "a,b" },
          { id: "type", value: ["single_choice", "composite"] },
          { id: "categoryId", value: "null" },
        ],
      },
    ],
    [
      "ascending sort, empty filters dropped",
      { ...base, sort: "type.asc", status: "", tags: "x" },
      {
        pageIndex: 0,
        pageSize: 20,
        sorting: [{ id: "type", desc: false }],
        columnFilters: [{ id: "tags", value: "x" }],
      },
    ],
  ])("%s", (_name, search, expected) => expect(readListState(search)).toEqual(expected));
});

describe("writing the address", () => {
  const sorted: QuestionListSearch = { page: 4, pageSize: 30, sort: "status.asc", type: "composite" };

  it.each<[string, QuestionListSearch, QuestionListSearch]>([
    [
      "page 3 at size 10 to size 20 shows page 2",
      withPageSize({ ...base, page: 3, pageSize: 10 }, 20),
      { page: 2, pageSize: 20 },
    ],
    [
      "page 2 at size 20 to size 50 shows page 1",
      withPageSize({ ...base, page: 2 }, 50),
      { page: 1, pageSize: 50 },
    ],
    [
      "page 2 at size 50 to size 10 shows page 6",
      withPageSize({ ...base, page: 2, pageSize: 50 }, 10),
      { page: 6, pageSize: 10 },
    ],
    [
      "a sort returns to page 1 and keeps the rest",
      withSorting(sorted, [{ id: "updatedAt", desc: true }]),
      { page: 1, pageSize: 30, sort: "updatedAt.desc", type: "composite" },
    ],
    [
      "clearing the sort removes the key",
      withSorting(sorted, []),
      { page: 1, pageSize: 30, type: "composite" },
    ],
    [
      "two types rebuild the address: page 1, default size, no sort",
      withFilters(
        setFilter(readListState(sorted).columnFilters, "type", ["single_choice", "multiple_choice"]),
      ),
      { page: 1, pageSize: 20, type: "single_choice,multiple_choice" },
    ],
    [
      "search text and a category together",
      withFilters(setFilter(setFilter([], "title", ["函数"]), "categoryId", ["null"])),
      { page: 1, pageSize: 20, search: "函数", category: "null" },
    ],
    [
      "removing the last value of a filter removes its key",
      withFilters(
        setFilter(
          [
            { id: "tags", value: ["a"] },
            { id: "status", value: "draft" },
          ] as ColumnFilter[],
          "tags",
          [],
        ),
      ),
      { page: 1, pageSize: 20, status: "draft" },
    ],
    ["reset keeps nothing", resetSearch(), { page: 1, pageSize: 20 }],
  ])("%s", (_name, actual, expected) => expect(actual).toEqual(expected));

  it.each<[QuestionListSearch, boolean]>([
    [base, false],
    [{ ...base, sort: "type.asc", page: 3 }, false],
    [{ ...base, search: "x" }, true],
    [{ ...base, category: "null" }, true],
  ])("isFiltered(%j) is %s", (search, expected) => expect(isFiltered(search)).toBe(expected));
});

describe("the pager", () => {
  it.each<[number, number, number, (number | string)[]]>([
    [41, 20, 1, [1, 2, 3]],
    [400, 20, 10, [1, "...", 8, 9, 10, 11, 12, "...", 20]],
    [100, 20, 1, [1, 2, 3, "...", 5]],
    [140, 20, 7, [1, "...", 5, 6, 7]],
    [0, 20, 1, []],
  ])("%i rows at size %i on page %i", (total, size, current, expected) =>
    expect(pageNumbers(pageCount(total, size), current)).toEqual(expected),
  );
});
