import { describe, expect, it } from "vitest";
import type { Category } from "@/lib/records";
import { parentCategoryIds, toggleAllCollapse, visibleCategoryRows } from "./category-filter-tree";

const category = (id: string, parentId: string | null, sortOrder = 0): Category => ({
  id,
  name: id,
  parentId,
  sortOrder,
  updatedAt: "",
});

// 代数 > 方程 > 一元; 代数 > 函数; 几何 (a leaf)
const tree = [
  category("几何", null, 1),
  category("代数", null, 0),
  category("一元", "方程"),
  category("方程", "代数", 0),
  category("函数", "代数", 1),
];

describe("the shown rows", () => {
  it.each<[string, string[], string[]]>([
    ["all expanded", [], ["代数", "方程", "一元", "函数", "几何"]],
    ["a root collapsed hides every descendant", ["代数"], ["代数", "几何"]],
    ["an inner parent collapsed hides only its own", ["方程"], ["代数", "方程", "函数", "几何"]],
    ["a collapsed leaf hides nothing", ["几何"], ["代数", "方程", "一元", "函数", "几何"]],
  ])("%s", (_name, collapsed, names) => {
    expect(visibleCategoryRows(tree, new Set(collapsed)).map((r) => r.name)).toEqual(names);
  });

  it("indents 12 pixels per level plus 4 and marks parents", () => {
    const rows = visibleCategoryRows(tree, new Set());
    expect(rows.map((r) => [r.name, r.indent, r.hasChildren])).toEqual([
      ["代数", 4, true],
      ["方程", 16, true],
      ["一元", 28, false],
      ["函数", 16, false],
      ["几何", 4, false],
    ]);
  });
});

describe("collapse all / expand all", () => {
  it("collapses every parent while none is collapsed, expands all while any is", () => {
    const first = toggleAllCollapse(tree, new Set());
    expect(first.label).toBe("收起全部");
    expect([...first.next].sort()).toEqual(["代数", "方程"].sort());
    const second = toggleAllCollapse(tree, new Set(["方程"]));
    expect(second).toEqual({ label: "展开全部", next: new Set() });
  });

  it("finds no parent in a flat list", () => {
    expect(parentCategoryIds([category("a", null), category("b", "missing")])).toEqual([]);
  });
});
