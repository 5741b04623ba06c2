// What the usage tab derives from a usage summary: whether anything was counted, the daily bars, the
// search tile and the dates of the tables.
import type { UsageSummary } from "@/lib/ai";

/** False only when neither model requests nor web searches were counted. */
export function hasUsage(summary: UsageSummary): boolean {
  return (summary.totals?.requests ?? 0) > 0 || (summary.search?.requests ?? 0) > 0;
}

export type DayBar = { date: string; cost: number; requests: number; tokens: number; height: number | null };

/** A day's bar height as a percentage of the busiest day, at least 6; null draws the flat mark. */
export function dailyBars(daily: UsageSummary["daily"]): { bars: DayBar[]; sum: number; max: number } {
  const max = daily.reduce((highest, day) => Math.max(highest, day.cost), 0);
  const sum = daily.reduce((total, day) => total + day.cost, 0);
  const bars = daily.map((day) => ({
    ...day,
    height: day.cost > 0 && max > 0 ? Math.max(6, (day.cost / max) * 100) : null,
  }));
  return { bars, sum, max };
}

/** The web search estimate, always in yuan. */
export function searchTile(search: UsageSummary["search"]): { value: string; tooltip: string } {
  if (!search || search.requests <= 0) return { value: "¥0", tooltip: "尚无成功搜索；不计入模型 token 花费" };
  const estimate = search.estimatedCostCny;
  return {
    value: `≈ ¥${estimate.toFixed(estimate < 0.01 ? 3 : 2)}`,
    tooltip: `${search.requests} 次成功请求 · ¥${search.pricePerThousandCny}/1,000 次`,
  };
}

const two = (n: number) => String(n).padStart(2, "0");

/** Month, day, hour and minute in two digits each, in local time: "03-07 09:05". */
export function shortDateTime(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
