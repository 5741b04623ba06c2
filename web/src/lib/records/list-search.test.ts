import { describe, expect, it } from "vitest";
import { parseListSort, questionListRequest, readQuestionListSearch, writeListSearch } from "./list-search";

describe("reading the question list search", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["nothing", {}, { page: 1, pageSize: 20 }],
    ["page 0", { page: 0 }, { page: 1, pageSize: 20 }],
    ["a page that is not an integer", { page: "2.5" }, { page: 1, pageSize: 20 }],
    ["page text", { page: "3", pageSize: "50" }, { page: 3, pageSize: 50 }],
    ["page size 500", { pageSize: 500 }, { page: 1, pageSize: 20 }],
    ["page size 200", { pageSize: 200 }, { page: 1, pageSize: 200 }],
    ["a sort with a bad direction", { sort: "type.up" }, { page: 1, pageSize: 20 }],
    ["a sort without a field", { sort: ".asc" }, { page: 1, pageSize: 20 }],
    ["a sort", { sort: "updatedAt.desc" }, { page: 1, pageSize: 20, sort: "updatedAt.desc" }],
    ["an object filter", { type: { a: 1 }, tags: "a,b" }, { page: 1, pageSize: 20, tags: "a,b" }],
  ])("with %s", (_name, raw, expected) => {
    expect(readQuestionListSearch(raw)).toEqual(expected);
  });

  it("splits a sort at its first full stop", () => {
    expect(parseListSort("a.b.asc")).toBeUndefined();
    expect(parseListSort("categoryId.asc")).toEqual({ field: "categoryId", order: "asc" });
  });

  it("leaves defaults and empty values out of the address", () => {
    expect(writeListSearch({ page: 1, pageSize: 20, search: "", type: "composite" })).toEqual({
      type: "composite",
    });
    expect(writeListSearch({ page: 2, pageSize: 50 })).toEqual({ page: 2, pageSize: 50 });
  });
});

describe("questionListRequest", () => {
  it("maps the search to filters, trimming tags and dropping empty ones", () => {
    expect(
      questionListRequest({
        page: 2,
        pageSize: 20,
        type: "single_choice,multiple_choice",
        difficulty: "",
        category: "null",
        tags: " 函数 , ,几何",
        sort: "difficulty.asc",
      }),
    ).toEqual({
      page: 2,
      pageSize: 20,
      filters: { type: "single_choice,multiple_choice", categoryId: "null", tags: ["函数", "几何"] },
      sort: { field: "difficulty", order: "asc" },
    });
  });

  it("sends no tags when the field holds only separators", () => {
    expect(questionListRequest({ page: 1, pageSize: 20, tags: " , " }).filters).toEqual({});
  });
});
