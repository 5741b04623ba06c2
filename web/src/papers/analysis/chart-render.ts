// Draws the analysis charts with ECharts: its SVG renderer and only the parts these charts use (bars
// on a simple grid: a pie or a legend would push the chart chunk past its 150 KB). Loaded on demand
// with the analysis.
import { BarChart, type BarSeriesOption } from "echarts/charts";
import { type GridComponentOption, GridSimpleComponent } from "echarts/components";
import { type ComposeOption, init, use } from "echarts/core";
import { SVGRenderer } from "echarts/renderers";
import type { ChartSpec, Tone } from "./chart-spec";
import { scoreText } from "./score";

use([BarChart, GridSimpleComponent, SVGRenderer]);

type Option = ComposeOption<BarSeriesOption | GridComponentOption>;

export type ChartTheme = "light" | "dark";

// Shades chosen for contrast on each theme's background (white, and the dark theme's near-black).
const PALETTES: Record<
  ChartTheme,
  { text: string; axis: string; grid: string; tones: Record<Tone, string> }
> = {
  light: {
    text: "#1f2937",
    axis: "#9ca3af",
    grid: "#e5e7eb",
    tones: { series: "#2563eb", easy: "#15803d", medium: "#b45309", hard: "#b91c1c", muted: "#6b7280" },
  },
  dark: {
    text: "#e5e7eb",
    axis: "#6b7280",
    grid: "#374151",
    tones: { series: "#60a5fa", easy: "#4ade80", medium: "#fbbf24", hard: "#f87171", muted: "#9ca3af" },
  },
};

// Single quotes only: the SVG drawn without a page puts this into a double-quoted attribute.
const FONT = "'Noto Sans CJK SC', 'Source Han Sans SC', 'PingFang SC', 'Microsoft YaHei', sans-serif";

/** The chart's height for its width: long horizontal bar lists grow a row at a time. */
export function chartHeight(spec: ChartSpec): number {
  return spec.kind === "bar" ? Math.max(180, spec.data.length * 30 + 40) : 260;
}

function optionOf(spec: ChartSpec, theme: ChartTheme): Option {
  const palette = PALETTES[theme];
  const valueLabel = (value: unknown) => `${scoreText(Number(value))} ${spec.unit}`;
  const base = { animation: false, textStyle: { fontFamily: FONT, color: palette.text } } as const;
  const categoryAxis = {
    type: "category" as const,
    data: spec.data.map((d) => d.label),
    axisLine: { lineStyle: { color: palette.axis } },
    axisTick: { show: false },
    axisLabel: { color: palette.text, width: 120, overflow: "truncate" as const },
    inverse: spec.kind === "bar",
  };
  const valueAxis = {
    type: "value" as const,
    // Counts are whole items.
    minInterval: spec.unit === "题" ? 1 : undefined,
    axisLabel: { color: palette.text },
    splitLine: { lineStyle: { color: palette.grid } },
  };
  const horizontal = spec.kind === "bar";
  return {
    ...base,
    grid: { left: 8, right: horizontal ? 64 : 16, top: 24, bottom: 8 },
    xAxis: horizontal ? valueAxis : categoryAxis,
    yAxis: horizontal ? categoryAxis : valueAxis,
    series: [
      {
        type: "bar",
        barMaxWidth: 36,
        label: {
          show: true,
          position: horizontal ? "right" : "top",
          color: palette.text,
          formatter: (p) => valueLabel(p.value),
        },
        data: spec.data.map((d) => ({ value: d.value, itemStyle: { color: palette.tones[d.tone] } })),
      },
    ],
  };
}

export type DrawnChart = {
  update(spec: ChartSpec, theme: ChartTheme): void;
  resize(): void;
  dispose(): void;
};

/** Draws into `element` (its width, the chart's height) and keeps the chart for updates. */
export function drawChart(element: HTMLElement, spec: ChartSpec, theme: ChartTheme): DrawnChart {
  const chart = init(element, null, { renderer: "svg", height: chartHeight(spec) });
  chart.setOption(optionOf(spec, theme));
  let height = chartHeight(spec);
  return {
    update(next, nextTheme) {
      height = chartHeight(next);
      chart.resize({ height });
      chart.setOption(optionOf(next, nextTheme), { notMerge: true });
    },
    resize: () => chart.resize({ height }),
    dispose: () => chart.dispose(),
  };
}

/** The chart as an SVG document in the light theme, drawn without a page (for the Word export). */
export function chartSvg(spec: ChartSpec, width: number): { svg: string; width: number; height: number } {
  const height = chartHeight(spec);
  const chart = init(null, null, { renderer: "svg", ssr: true, width, height });
  try {
    chart.setOption(optionOf(spec, "light"));
    return { svg: chart.renderToSVGString(), width, height };
  } finally {
    chart.dispose();
  }
}
