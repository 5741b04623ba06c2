import { describe, expect, it } from "vitest";
import type { UsageSummary } from "@/lib/ai";
import { archivedConversations, archivedProjects } from "./archive-lists";
import { dailyBars, hasUsage, searchTile, shortDateTime } from "./usage-view";

const totals = (requests: number): UsageSummary["totals"] => ({
  cost: 0,
  requests,
  conversations: 0,
  inputTokens: 0,
  outputTokens: 0,
  cacheReadTokens: 0,
  toolCalls: 0,
  cacheWarmCost: 0,
});
const search = (requests: number, estimatedCostCny = 0): UsageSummary["search"] => ({
  requests,
  estimatedCostCny,
  pricePerThousandCny: 5,
});
const summary = (requests: number, searches: number): UsageSummary => ({
  totals: totals(requests),
  search: search(searches),
  daily: [],
  models: [],
  conversations: [],
});

describe("usage presence", () => {
  it.each([
    [summary(0, 0), false],
    [summary(0, 2), true],
    [summary(3, 0), true],
    [{ daily: [], models: [], conversations: [] } as unknown as UsageSummary, false],
  ])("%j counted: %s", (s, expected) => expect(hasUsage(s)).toBe(expected));
});

describe("daily bars", () => {
  const day = (cost: number) => ({ date: "12-01", cost, requests: 1, tokens: 10 });
  it.each([
    ["all days at zero are flat", [0, 0, 0], [null, null, null], 0],
    ["heights relative to the busiest", [0.5, 1, 0], [50, 100, null], 1],
    ["a tiny day still shows", [0.001, 1], [6, 100], 1],
  ])("%s", (_name, costs, heights, max) => {
    const chart = dailyBars(costs.map(day));
    expect(chart.bars.map((b) => b.height)).toEqual(heights);
    expect(chart.max).toBe(max);
  });
});

describe("search tile", () => {
  it.each([
    [search(0), "¥0", "尚无成功搜索；不计入模型 token 花费"],
    [search(1, 0.005), "≈ ¥0.005", "1 次成功请求 · ¥5/1,000 次"],
    [search(300, 1.5), "≈ ¥1.50", "300 次成功请求 · ¥5/1,000 次"],
  ])("%j → %s", (s, value, tooltip) => expect(searchTile(s)).toEqual({ value, tooltip }));
});

it("writes month, day, hour and minute in two digits", () => {
  expect(shortDateTime(new Date(2026, 2, 7, 9, 5).getTime())).toBe("03-07 09:05");
});

describe("archive lists", () => {
  const project = (id: string, archived: boolean) => ({
    id,
    name: `P${id}`,
    dir: `/d/${id}`,
    archived,
    conversationCount: 0,
  });
  const projects = [project("1", true), project("2", false)];
  const conversation = (id: string, archived: boolean | undefined, projectId?: string | null) => ({
    id,
    title: id,
    preview: "",
    updatedAt: 0,
    archived,
    projectId,
  });
  it("keeps only archived projects in order", () =>
    expect(archivedProjects(projects).map((p) => p.id)).toEqual(["1"]));
  it.each([
    [conversation("a", true, "2"), "P2"],
    [conversation("b", true, "gone"), "未命名项目"],
    [conversation("c", true, null), "未归类"],
    [conversation("d", true), "未归类"],
  ])("%j is listed under %s", (c, label) =>
    expect(archivedConversations([c], projects)).toEqual([{ ...c, projectLabel: label }]),
  );
  it.each([[conversation("e", false)], [conversation("f", undefined)]])("%j is not archived", (c) =>
    expect(archivedConversations([c], projects)).toEqual([]),
  );
});
