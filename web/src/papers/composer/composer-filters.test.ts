import { describe, expect, it } from "vitest";
import {
  type ComposerFilters,
  composerListRequest,
  composerPageCount,
  composerQueryKey,
  editFilters,
  type FilterEdit,
  INITIAL_FILTERS,
  isFilterActive,
} from "./composer-filters";

const on = (patch: Partial<ComposerFilters>): ComposerFilters => ({ ...INITIAL_FILTERS, ...patch });

describe("the list request", () => {
  it.each<[string, Partial<ComposerFilters>, object]>([
    ["no filter", {}, {}],
    ["blank keyword", { keyword: "  \u3000" }, {}],
    ["trimmed keyword", { keyword: "  集合 " }, { search: "集合" }],
    [
      "type and difficulty",
      { type: "short_answer", difficulty: "hard" },
      { type: "short_answer", difficulty: "hard" },
    ],
    ["categories in ticking order", { categoryIds: ["child", "parent"] }, { categoryId: "child,parent" }],
  ])("%s", (_name, patch, filters) => {
    expect(composerListRequest(on({ ...patch, page: 3 }))).toEqual({ page: 3, pageSize: 12, filters });
  });

  it("keys the cache by page, keyword, type, difficulty and joined categories", () => {
    expect(
      composerQueryKey(on({ page: 2, keyword: "a", type: "composite", categoryIds: ["x", "y"] })),
    ).toEqual(["assemble-questions", 2, "a", "composite", "all", "x,y"]);
  });
});

it.each<[Partial<ComposerFilters>, boolean]>([
  [{}, false],
  [{ keyword: " \u00a0" }, false],
  [{ page: 4 }, false],
  [{ keyword: "x" }, true],
  [{ type: "single_choice" }, true],
  [{ difficulty: "easy" }, true],
  [{ categoryIds: ["c"] }, true],
])("filter active for %j: %s", (patch, active) => {
  expect(isFilterActive(on(patch))).toBe(active);
});

describe("editing the filters", () => {
  const start = on({ keyword: "k", categoryIds: ["a"], page: 5 });
  it.each<[FilterEdit, Partial<ComposerFilters>]>([
    [
      { kind: "keyword", keyword: "新" },
      { keyword: "新", categoryIds: ["a"] },
    ],
    [
      { kind: "type", type: "fill_in_the_blank" },
      { keyword: "k", type: "fill_in_the_blank", categoryIds: ["a"] },
    ],
    [
      { kind: "difficulty", difficulty: "medium" },
      { keyword: "k", difficulty: "medium", categoryIds: ["a"] },
    ],
    [
      { kind: "category", id: "b", ticked: true },
      { keyword: "k", categoryIds: ["a", "b"] },
    ],
    [
      { kind: "category", id: "a", ticked: false },
      { keyword: "k", categoryIds: [] },
    ],
    [
      { kind: "category", id: "a", ticked: true },
      { keyword: "k", categoryIds: ["a"] },
    ],
    [{ kind: "clear" }, {}],
  ])("%j returns to page 1", (edit, expected) => {
    expect(editFilters(start, edit)).toEqual(on({ ...expected, page: 1 }));
  });

  it("turns pages without touching the filters, never below 1", () => {
    expect(editFilters(start, { kind: "page", page: 6 })).toEqual({ ...start, page: 6 });
    expect(editFilters(start, { kind: "page", page: 0 }).page).toBe(1);
  });
});

it.each([
  [0, 1],
  [1, 1],
  [12, 1],
  [13, 2],
  [25, 3],
])("%i questions fill %i page(s)", (total, pages) => {
  expect(composerPageCount(total)).toBe(pages);
});
