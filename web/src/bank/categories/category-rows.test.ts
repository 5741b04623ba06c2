import { describe, expect, it } from "vitest";
import type { Category } from "@/lib/records";
import { categoryRows, descriptionCell, moveCategory, parentChoices } from "./category-rows";

const at = "2026-01-01T00:00:00Z";
function cat(id: string, parentId: string | null, sortOrder: number): Category {
  return { id, name: id.toUpperCase(), parentId, sortOrder, updatedAt: at };
}

const forest = [
  cat("b", null, 2),
  cat("a", null, 1),
  cat("a2", "a", 5),
  cat("a1", "a", 5),
  cat("a1x", "a1", 0),
  cat("orphan", "gone", 0),
  cat("loop1", "loop2", 0),
  cat("loop2", "loop1", 0),
];

describe("categoryRows", () => {
  it.each([
    ["nothing collapsed", [], "orphan:0#1 a:0#2 a2:1#3 a1:1#4 a1x:2#5 b:0#6"],
    ["a collapsed hides its subtree", ["a"], "orphan:0#1 a:0#2 b:0#6"],
    ["a1 collapsed hides only its children", ["a1"], "orphan:0#1 a:0#2 a2:1#3 a1:1#4 b:0#6"],
  ])("%s; loop members never appear", (_, collapsed, expected) => {
    const rows = categoryRows(forest, new Set(collapsed));
    expect(rows.map((r) => `${r.category.id}:${r.level}#${r.number}`).join(" ")).toBe(expected);
  });

  it("gives each row its sorted siblings and whether it has children", () => {
    const rows = categoryRows(forest, new Set());
    const a1 = rows.find((r) => r.category.id === "a1");
    expect(a1?.siblings).toEqual([
      { id: "a2", sortOrder: 5 },
      { id: "a1", sortOrder: 5 },
    ]);
    expect(rows.filter((r) => r.hasChildren).map((r) => r.category.id)).toEqual(["a", "a1"]);
  });
});

describe("moveCategory", () => {
  const siblings = [
    { id: "x", sortOrder: 5 },
    { id: "y", sortOrder: 5 },
    { id: "z", sortOrder: 9 },
  ];
  it.each([
    ["z", "up", ["x:0", "z:1", "y:2"]],
    ["x", "down", ["y:0", "x:1", "z:2"]],
    ["x", "up", null],
    ["z", "down", null],
    ["missing", "up", null],
  ] as const)("moves %s %s", (id, direction, expected) => {
    const order = moveCategory(siblings, id, direction);
    expect(order?.map((o) => `${o.id}:${o.sortOrder}`) ?? null).toEqual(expected);
  });
});

describe("parentChoices", () => {
  it.each([
    ["creating offers every category", null, ["a", "a2", "a1", "a1x", "b", "orphan", "loop1", "loop2"]],
    ["editing a leaves out a and its subtree", "a", ["b", "orphan", "loop1", "loop2"]],
    ["editing a1x leaves out only itself", "a1x", ["a", "a2", "a1", "b", "orphan", "loop1", "loop2"]],
    ["editing a loop member leaves out the loop it heads", "loop1", ["a", "a2", "a1", "a1x", "b", "orphan"]],
  ])("%s", (_, editing, expected) => {
    const ids = parentChoices(forest, editing).map((r) => r.id);
    expect([...ids].sort()).toEqual([...expected].sort());
  });
});

describe("descriptionCell", () => {
  it.each([
    [undefined, "-"],
    ["", "-"],
    ["一".repeat(30), "一".repeat(30)],
    ["一".repeat(31), `${"一".repeat(30)}...`],
  ])("shows %j as %j", (description, expected) => expect(descriptionCell(description)).toBe(expected));
});
