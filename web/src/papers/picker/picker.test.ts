import { describe, expect, it } from "vitest";
import type { Category } from "@/lib/records";
import { filterChips, type PickerFilters, pickerKey, pickerPages, pickerRequest } from "./picker-query";
import {
  type AddOutcome,
  addInOrder,
  addReport,
  selectableOnPage,
  selectPageState,
  toggleSelected,
  toggleSelectPage,
} from "./picker-selection";

const none: PickerFilters = { keyword: "", type: "", difficulty: "", category: "" };
const categories: Category[] = [
  { id: "c1", name: "数学", parentId: null, sortOrder: 0 } as Category,
  { id: "c2", name: "代数", parentId: "c1", sortOrder: 0 } as Category,
];

describe("the picker's request", () => {
  it.each<[string, PickerFilters, object]>([
    ["nothing set sends no filter", none, {}],
    ["the keyword is trimmed; blank is not sent", { ...none, keyword: "  " }, {}],
    [
      "every filter",
      { keyword: " 函数 ", type: "single_choice", difficulty: "hard", category: "c1" },
      { search: "函数", type: "single_choice", difficulty: "hard", categoryId: "c1" },
    ],
    ["uncategorised sends the text null", { ...none, category: "null" }, { categoryId: "null" }],
  ])("%s", (_name, filters, sent) =>
    expect(pickerRequest(3, filters)).toEqual({ page: 3, pageSize: 10, filters: sent }),
  );

  it("keys each page by its filters", () =>
    expect(pickerKey(2, { ...none, keyword: "x", category: "c1" })).toEqual([
      "question-picker",
      2,
      "x",
      "",
      "",
      "c1",
    ]));

  it.each([
    [0, 1],
    [10, 1],
    [11, 2],
    [25, 3],
  ])("%i questions make %i pages", (total, pages) => expect(pickerPages(total)).toBe(pages));

  it.each<[PickerFilters, string[]]>([
    [none, []],
    [
      { keyword: "函数", type: "short_answer", difficulty: "easy", category: "c2" },
      ["关键词：函数", "题型：简答题", "难度：简单", "分类：\u00a0\u00a0└ 代数（含子类）"],
    ],
    [{ ...none, category: "null" }, ["分类：未分类（含子类）"]],
  ])("chips for %j", (filters, chips) => expect(filterChips(filters, categories)).toEqual(chips));
});

describe("the picker's selection", () => {
  const inPaper = new Set(["q2"]);
  const page1 = selectableOnPage(["q1", "q2", "q3"], inPaper);

  it("keeps first-pick order across pages and drops an unticked id", () => {
    let picked = toggleSelected([], "q3");
    picked = toggleSelected(picked, "q1");
    picked = toggleSelected(picked, "q11"); // on page 2
    picked = toggleSelected(picked, "q1");
    expect(picked).toEqual(["q3", "q11"]);
  });

  it.each<[string, string[], string[], { checked: boolean; disabled: boolean }]>([
    [
      "questions already in the paper are never picked",
      [],
      ["q1", "q3"],
      { checked: false, disabled: false },
    ],
    ["picks from other pages stay", ["q11", "q3"], ["q11", "q3", "q1"], { checked: false, disabled: false }],
    ["all picked: unticks only this page", ["q1", "q11", "q3"], ["q11"], { checked: true, disabled: false }],
  ])("select page: %s", (_name, before, after, state) => {
    expect(selectPageState(before, page1)).toMatchObject(state);
    expect(toggleSelectPage(before, page1)).toEqual(after);
  });

  it("cannot select a page whose questions are all in the paper", () =>
    expect(selectPageState([], selectableOnPage(["q2"], inPaper))).toEqual({
      count: 0,
      checked: false,
      disabled: true,
    }));
});

describe("adding the picks", () => {
  it("adds one after another in selection order and keeps going after a failure", async () => {
    const calls: string[] = [];
    let running = 0;
    const outcome = await addInOrder(["a", "b", "c", "d"], async (id) => {
      running += 1;
      calls.push(`${id}:${running}`);
      await Promise.resolve();
      running -= 1;
      if (id === "b") throw new Error("题目不存在");
      if (id === "d") throw new Error("");
    });
    expect(calls).toEqual(["a:1", "b:1", "c:1", "d:1"]);
    expect(outcome).toEqual({ added: 2, failures: ["题目不存在", "添加失败"] });
  });

  it.each<[string, AddOutcome, ReturnType<typeof addReport>]>([
    [
      "two added, one failed",
      { added: 2, failures: ["题目不存在"] },
      { success: "已添加 2 道题目", failure: "1 道题目添加失败：题目不存在，可重试。", close: true },
    ],
    [
      "all failed keeps the dialog",
      { added: 0, failures: ["a", "b"] },
      { success: null, failure: "2 道题目添加失败：a，可重试。", close: false },
    ],
    [
      "a failure without a message",
      { added: 0, failures: [""] },
      { success: null, failure: "1 道题目添加失败，可重试。", close: false },
    ],
    ["all added", { added: 3, failures: [] }, { success: "已添加 3 道题目", failure: null, close: true }],
  ])("%s", (_name, outcome, report) => expect(addReport(outcome)).toEqual(report));
});
