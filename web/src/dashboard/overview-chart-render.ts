// Draws the bank overview as stacked columns with ECharts (SVG renderer, on-demand parts: the same
// chart chunk as the paper analysis). Loaded once the overview's counts have arrived.
import { BarChart, type BarSeriesOption } from "echarts/charts";
import { type GridComponentOption, GridSimpleComponent } from "echarts/components";
import { type ComposeOption, init, use } from "echarts/core";
import { SVGRenderer } from "echarts/renderers";
import type { Difficulty } from "@/lib/records/enums";
import type { BankOverview } from "./bank-overview";

use([BarChart, GridSimpleComponent, SVGRenderer]);

export type OverviewTheme = "light" | "dark";

/** The difficulty colours of the legend beside the chart (shared with it, so they always agree). */
export const DIFFICULTY_COLOURS: Record<OverviewTheme, Record<Difficulty, string>> = {
  light: { easy: "#15803d", medium: "#b45309", hard: "#b91c1c" },
  dark: { easy: "#4ade80", medium: "#fbbf24", hard: "#f87171" },
};

const TEXT: Record<OverviewTheme, { text: string; axis: string; grid: string }> = {
  light: { text: "#1f2937", axis: "#9ca3af", grid: "#e5e7eb" },
  dark: { text: "#e5e7eb", axis: "#6b7280", grid: "#374151" },
};

// Single quotes only: the SVG drawn without a page puts this into a double-quoted attribute.
const FONT = "'Noto Sans CJK SC', 'Source Han Sans SC', 'PingFang SC', 'Microsoft YaHei', sans-serif";

function optionOf(
  overview: BankOverview,
  theme: OverviewTheme,
): ComposeOption<BarSeriesOption | GridComponentOption> {
  const palette = TEXT[theme];
  return {
    animation: false,
    textStyle: { fontFamily: FONT, color: palette.text },
    grid: { left: 8, right: 16, top: 16, bottom: 8 },
    xAxis: {
      type: "category",
      data: overview.types,
      axisLine: { lineStyle: { color: palette.axis } },
      axisTick: { show: false },
      axisLabel: { color: palette.text },
    },
    yAxis: {
      type: "value",
      minInterval: 1,
      axisLabel: { color: palette.text },
      splitLine: { lineStyle: { color: palette.grid } },
    },
    series: overview.series.map((s) => ({
      type: "bar",
      name: s.label,
      stack: "difficulty",
      barMaxWidth: 48,
      itemStyle: { color: DIFFICULTY_COLOURS[theme][s.difficulty] },
      data: s.counts,
    })),
  };
}

export type DrawnOverview = {
  update(overview: BankOverview, theme: OverviewTheme): void;
  resize(): void;
  dispose(): void;
};

export function drawOverview(
  element: HTMLElement,
  overview: BankOverview,
  theme: OverviewTheme,
): DrawnOverview {
  const chart = init(element, null, { renderer: "svg" });
  chart.setOption(optionOf(overview, theme));
  return {
    update: (next, nextTheme) => chart.setOption(optionOf(next, nextTheme), { notMerge: true }),
    resize: () => chart.resize(),
    dispose: () => chart.dispose(),
  };
}
