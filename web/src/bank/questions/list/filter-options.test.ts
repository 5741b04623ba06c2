import { describe, expect, it } from "vitest";
import type { Category } from "@/lib/records";
import {
  categoryFilterOptions,
  filterButtonLabels,
  filterChips,
  filterDefinitions,
  optionMatches,
  tagFilterOptions,
} from "./filter-options";
import { readListState } from "./list-address";

const category = (id: string, name: string, parentId: string | null, sortOrder = 0): Category => ({
  id,
  name,
  parentId,
  sortOrder,
  updatedAt: "2026-01-01T00:00:00Z",
});
const categories = [
  category("c2", "几何", null, 2),
  category("c1", "代数", null, 1),
  category("c3", "函数", "c1"),
];
const tags = [
  { kind: "knowledge" as const, value: "三角", count: 3 },
  { kind: "source" as const, value: "课本", count: 1 },
];
const definitions = filterDefinitions(categories, tags);

describe("filter options", () => {
  it("lists 未分类 first, then the category tree with indented labels", () =>
    expect(categoryFilterOptions(categories)).toEqual([
      { label: "未分类", value: "null" },
      { label: "代数", value: "c1" },
      { label: "\u00a0\u00a0└ 函数", value: "c3" },
      { label: "几何", value: "c2" },
    ]));

  it("labels a tag with its count and values it by its text", () =>
    expect(tagFilterOptions(tags)).toEqual([
      { label: "三角 (3)", value: "三角" },
      { label: "课本 (1)", value: "课本" },
    ]));

  it("orders the filters as the toolbar shows them", () =>
    expect(definitions.map((d) => d.title)).toEqual(["类别（含子类）", "题型", "难度", "状态", "标签"]));

  it.each<[string, string, boolean]>([
    ["函数", "函数", true],
    ["└", "函数", false],
    ["课", "课本 (1)", true],
    ["  ", "几何", true],
  ])("query %j matches %j: %s", (query, label, expected) =>
    expect(optionMatches({ label: `\u00a0\u00a0└ ${label}`, value: "x" }, query)).toBe(expected),
  );
});

describe("chosen values", () => {
  it.each<[string, string[], string[]]>([
    ["题型", [], []],
    ["题型", ["composite", "short_answer"], ["综合题", "简答题"]],
    ["题型", ["composite", "short_answer", "single_choice"], ["已选择 3 项"]],
    ["类别（含子类）", ["c3", "gone"], ["函数", "gone"]],
  ])("the %s button with %j reads %j", (title, selected, expected) => {
    const definition = definitions.find((d) => d.title === title);
    expect(definition && filterButtonLabels(definition, selected)).toEqual(expected);
  });

  it("makes one chip per chosen value in toolbar order, leaving the search text out", () => {
    const { columnFilters } = readListState({
      page: 1,
      pageSize: 20,
      search: "x",
      tags: "三角",
      type: "single_choice,composite",
      category: "null,c3",
    });
    expect(filterChips(definitions, columnFilters).map((c) => `${c.title} ${c.label}`)).toEqual([
      "类别（含子类） 未分类",
      "类别（含子类） 函数",
      "题型 单选题",
      "题型 综合题",
      "标签 三角 (3)",
    ]);
  });
});
