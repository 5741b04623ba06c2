import { describe, expect, it } from "vitest";
import { categoryOptionLabel, flattenCategoryTree } from "./category-tree";
import type { Category } from "./records";

const category = (id: string, name: string, parentId: string | null, sortOrder = 0): Category => ({
  id,
  name,
  parentId,
  sortOrder,
  updatedAt: "2026-01-01T00:00:00Z",
});

const rows = (list: Category[]) => flattenCategoryTree(list).map((r) => [r.id, r.depth, r.parentId]);

describe("flattenCategoryTree", () => {
  it("walks depth-first in pre-order, siblings by sortOrder", () => {
    const list = [
      category("b", "B", null, 2),
      category("a2", "A2", "a", 2),
      category("a", "A", null, 1),
      category("a1", "A1", "a", 1),
      category("a1x", "A1x", "a1", 0),
    ];
    expect(rows(list)).toEqual([
      ["a", 0, null],
      ["a1", 1, "a"],
      ["a1x", 2, "a1"],
      ["a2", 1, "a"],
      ["b", 0, null],
    ]);
  });

  it("shows a category whose parent is missing as a root with parentId null", () => {
    expect(rows([category("orphan", "孤儿", "gone")])).toEqual([["orphan", 0, null]]);
  });

  it("lists each member of a parent cycle once, after the true roots", () => {
    const list = [category("x", "X", "y"), category("root", "R", null), category("y", "Y", "x")];
    expect(rows(list)).toEqual([
      ["root", 0, null],
      ["x", 0, "y"],
      ["y", 1, "x"],
    ]);
  });

  it("orders siblings with equal sortOrder by name in the zh-CN collation", () => {
    const names = ["张", "阿", "白"];
    const list = names.map((name, i) => category(String(i), name, null, 5));
    const expected = [...names].sort(new Intl.Collator("zh-CN").compare);
    expect(flattenCategoryTree(list).map((r) => r.name)).toEqual(expected);
  });
});

describe("categoryOptionLabel", () => {
  it.each([
    [0, "数学"],
    [1, "\u00a0\u00a0└ 数学"],
    [2, "\u00a0\u00a0\u00a0\u00a0└ 数学"],
  ])("indents depth %i", (depth, label) => {
    expect(categoryOptionLabel({ depth, name: "数学" })).toBe(label);
  });
});
