// One analysis chart: its title, the drawing (loaded with the chart library on first use) and the
// sentence that stands for it in assistive technology. Redrawn when the theme or the width changes.
import { useEffect, useId, useRef, useState, useSyncExternalStore } from "react";
import type { ChartSpec } from "./chart-spec";

type Renderer = typeof import("./chart-render");

let renderer: Promise<Renderer> | null = null;
/** The chart module, imported once for every chart on the page. */
export function loadChartRenderer(): Promise<Renderer> {
  renderer ??= import("./chart-render").catch((error: unknown) => {
    renderer = null;
    throw error;
  });
  return renderer;
}

function subscribeTheme(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  return () => observer.disconnect();
}

/** "dark" while the page wears the dark theme. */
export function useDocumentTheme(): "light" | "dark" {
  return useSyncExternalStore(
    subscribeTheme,
    () => (document.documentElement.classList.contains("dark") ? "dark" : "light"),
    () => "light",
  );
}

/** The drawing itself; mounted only while there is something to draw. */
function ChartDrawing({ spec }: { spec: ChartSpec }) {
  const theme = useDocumentTheme();
  const element = useRef<HTMLDivElement>(null);
  const chart = useRef<import("./chart-render").DrawnChart | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let cancelled = false;
    const target = element.current;
    if (!target) return;
    loadChartRenderer().then(
      (module) => {
        if (cancelled) return;
        if (chart.current) chart.current.update(spec, theme);
        else chart.current = module.drawChart(target, spec, theme);
      },
      () => {
        if (!cancelled) setFailed(true);
      },
    );
    return () => {
      cancelled = true;
    };
  }, [spec, theme]);

  useEffect(() => {
    const target = element.current;
    if (!target) return;
    // Only a change of width redraws: the observer also reports the size it first sees.
    let width = target.clientWidth;
    const observer = new ResizeObserver(() => {
      if (target.clientWidth === width) return;
      width = target.clientWidth;
      chart.current?.resize();
    });
    observer.observe(target);
    return () => {
      observer.disconnect();
      chart.current?.dispose();
      chart.current = null;
    };
  }, []);

  return (
    <>
      <div ref={element} role="img" aria-label={spec.description} className="min-h-40 w-full" />
      {failed && (
        <p role="alert" className="text-sm text-destructive">
          图表加载失败。{spec.description}
        </p>
      )}
    </>
  );
}

export function ChartView({ spec }: { spec: ChartSpec }) {
  const titleId = useId();
  return (
    <figure
      aria-labelledby={titleId}
      className="flex min-w-0 flex-col gap-2 rounded-lg border border-border p-4"
    >
      <figcaption id={titleId} className="text-sm font-semibold">
        {spec.title}
      </figcaption>
      {spec.data.length === 0 ? (
        <p className="text-sm text-muted-foreground">暂无题目。</p>
      ) : (
        <ChartDrawing spec={spec} />
      )}
    </figure>
  );
}
