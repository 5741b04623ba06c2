// The dashboard's "题目分布": questions by type and difficulty as stacked columns, with a legend and,
// for assistive technology, the counts as a sentence. Its counts load after the dashboard's own
// reads, and the chart library after them.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys } from "@/lib/qapi/query-keys";
import { questionListRequest } from "@/lib/records/list-search";
import { type BankOverview, bankOverview, OVERVIEW_CELLS, overviewSearch } from "./bank-overview";

type Render = typeof import("./overview-chart-render");

function subscribeTheme(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  return () => observer.disconnect();
}

function useTheme(): "light" | "dark" {
  return useSyncExternalStore(
    subscribeTheme,
    () => (document.documentElement.classList.contains("dark") ? "dark" : "light"),
    () => "light",
  );
}

function OverviewDrawing({ overview }: { overview: BankOverview }) {
  const theme = useTheme();
  const element = useRef<HTMLDivElement>(null);
  const chart = useRef<import("./overview-chart-render").DrawnOverview | null>(null);
  const [render, setRender] = useState<Render | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let current = true;
    import("./overview-chart-render").then(
      (module) => current && setRender(module),
      () => current && setFailed(true),
    );
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    const target = element.current;
    if (!render || !target) return;
    if (chart.current) chart.current.update(overview, theme);
    else chart.current = render.drawOverview(target, overview, theme);
  }, [render, overview, theme]);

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
      <div ref={element} role="img" aria-label={overview.description} className="h-56 w-full" />
      {render && (
        <ul className="flex flex-wrap justify-center gap-4 text-xs" aria-hidden>
          {overview.series.map((s) => (
            <li key={s.difficulty} className="flex items-center gap-1.5">
              <span
                className="inline-block size-2.5 rounded-sm"
                style={{ backgroundColor: render.DIFFICULTY_COLOURS[theme][s.difficulty] }}
              />
              {s.label}
            </li>
          ))}
        </ul>
      )}
      {failed && <p className="text-sm text-muted-foreground">图表加载失败，请重试。</p>}
    </>
  );
}

/** `ready`: the dashboard's own reads are done, so its fifteen small ones go after them. */
export function BankOverviewChart({ ready }: { ready: boolean }) {
  const qApi = useQApi();
  // Under the question lists' key, so every question write refreshes it with them.
  const counts = useQuery({
    queryKey: [...bankKeys.questionLists(), "by-type-and-difficulty"],
    enabled: ready,
    queryFn: () =>
      Promise.all(
        OVERVIEW_CELLS.map(async (cell) => {
          const page = await qApi.listQuestions(questionListRequest(overviewSearch(cell)));
          if (!page) throw new Error("获取题目数量失败");
          return page.total;
        }),
      ),
  });
  // The query keeps equal answers as the same array, so a refetch with the same counts does not redraw.
  const overview = useMemo(() => (counts.data ? bankOverview(counts.data) : null), [counts.data]);

  return (
    <section
      aria-labelledby="bank-overview-chart"
      className="flex flex-col gap-3 rounded-lg border border-border p-4"
    >
      <header className="flex items-baseline justify-between gap-2">
        <h2 id="bank-overview-chart" className="font-semibold">
          题目分布
        </h2>
        <span className="text-xs text-muted-foreground">按题型与难度</span>
      </header>
      {counts.isError ? (
        <p className="text-sm text-muted-foreground">加载失败，请重试。</p>
      ) : !overview ? (
        <div className="h-56 animate-pulse rounded-md bg-muted">
          <span className="sr-only">加载中</span>
        </div>
      ) : overview.total === 0 ? (
        <p className="text-sm text-muted-foreground">题库里还没有题目，暂无分布。</p>
      ) : (
        <OverviewDrawing overview={overview} />
      )}
    </section>
  );
}
