// The paper view's two tabs below the summary: the paper's content, and its analysis (loaded the
// first time the tab is opened). Starting to edit brings the content back. The tab pattern is
// written out here: the library's tabs would have the main script export its focus helpers.
import { lazy, type ReactNode, Suspense, useEffect, useId, useMemo, useRef, useState } from "react";
import { cn } from "@/components/ui/cn";
import type { PaperDetail } from "@/lib/records";
import type { AnalysisSource } from "../analysis/analysis-panel";

// Imported here and in the composer each on its own: a module both share would become a chunk that
// the main script has to list.
const AnalysisPanel = lazy(() => import("../analysis/analysis-panel"));

const TABS = [
  { value: "content", label: "试卷内容" },
  { value: "analysis", label: "试卷分析" },
] as const;

type Tab = (typeof TABS)[number]["value"];

export type PaperTabsProps = { paper: PaperDetail; editing: boolean; content: ReactNode };

export function PaperTabs({ paper, editing, content }: PaperTabsProps) {
  const id = useId();
  const [tab, setTab] = useState<Tab>("content");
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const source = useMemo((): AnalysisSource => ({ kind: "paper", paper }), [paper]);
  useEffect(() => {
    if (editing) setTab("content");
  }, [editing]);

  const onKeyDown = (event: React.KeyboardEvent, index: number) => {
    const last = TABS.length - 1;
    const next =
      event.key === "ArrowRight"
        ? index === last
          ? 0
          : index + 1
        : event.key === "ArrowLeft"
          ? index === 0
            ? last
            : index - 1
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? last
              : null;
    if (next === null) return;
    event.preventDefault();
    setTab(TABS[next]?.value ?? "content");
    buttons.current[next]?.focus();
  };

  return (
    <div className="flex flex-col gap-4">
      <div role="tablist" aria-label="试卷视图" className="flex gap-1 border-b border-border">
        {TABS.map(({ value, label }, index) => (
          <button
            key={value}
            ref={(element) => {
              buttons.current[index] = element;
            }}
            type="button"
            role="tab"
            id={`${id}-${value}-tab`}
            aria-selected={tab === value}
            aria-controls={`${id}-${value}`}
            tabIndex={tab === value ? 0 : -1}
            onClick={() => setTab(value)}
            onKeyDown={(event) => onKeyDown(event, index)}
            className={cn(
              "-mb-px border-b-2 px-3 py-2 text-sm font-medium transition-colors focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
              tab === value
                ? "border-primary text-foreground"
                : "border-transparent text-muted-foreground hover:text-foreground",
            )}
          >
            {label}
          </button>
        ))}
      </div>
      <div
        role="tabpanel"
        id={`${id}-${tab}`}
        aria-labelledby={`${id}-${tab}-tab`}
        className="flex flex-col gap-4"
      >
        {tab === "content" ? (
          content
        ) : (
          <Suspense fallback={<p className="p-6 text-sm text-muted-foreground">正在加载试卷分析…</p>}>
            <AnalysisPanel source={source} />
          </Suspense>
        )}
      </div>
    </div>
  );
}
