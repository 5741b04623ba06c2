// The skill run card in a turn: a collapsible header with the run's figures, and a body with its
// preview, progress, summary, error, drafts count and, once it ended, the review of its drafts.
import { memo, useEffect, useState } from "react";
import { cn } from "@/components/ui/cn";
import { DraftReviewPanel } from "../../drafts/draft-review";
import type { SkillRunItem } from "../../transcript/transcript";
import { headerFacts, progressFigures, runTimeText, STATE_LABELS } from "./run-card-text";
import { asSkillRun } from "./skill-run";

export type SkillRunCardProps = { item: SkillRunItem; title: string | undefined };

/** The current time, moving every second while `live`. */
function useNow(live: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!live) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [live]);
  return now;
}

function SkillRunCardBody({ item, title }: SkillRunCardProps) {
  const run = asSkillRun(item);
  const running = run.state === "running";
  const [open, setOpen] = useState(true);
  const now = useNow(running);
  const time = runTimeText(run, now);
  const { percent, segments } = progressFigures(run);
  const drafts = run.drafts?.length ?? 0;
  const stateTone =
    run.state === "error"
      ? "text-red-700 dark:text-red-400"
      : running
        ? "text-primary"
        : "text-muted-foreground";
  return (
    <section aria-label={`技能运行：${title ?? "技能"}`} className="rounded-md border border-border text-sm">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((current) => !current)}
        className="flex w-full items-center gap-2 px-3 py-2 text-left"
      >
        <span aria-hidden="true" className={cn("text-xs transition-transform", open && "rotate-90")}>
          ▶
        </span>
        <span className="rounded bg-primary/10 px-1.5 py-0.5 text-xs font-medium">{title ?? "技能"}</span>
        <span className="min-w-0 truncate">
          {run.documentName}
          {run.restored === true && "（本机草稿）"}
        </span>
        {run.invokedByModel === true && run.documentName !== "模型调用" && (
          <span className="text-xs text-muted-foreground">模型调用</span>
        )}
        <span className="ml-auto flex shrink-0 items-center gap-2 text-xs text-muted-foreground">
          {headerFacts(run).map((fact) => (
            <span key={fact}>{fact}</span>
          ))}
          {time && <span>{time}</span>}
          <span className={stateTone}>{STATE_LABELS[run.state]}</span>
        </span>
      </button>
      {open && (
        <div className="flex flex-col gap-2 border-t border-border px-3 py-2">
          {running && run.preview !== "" && (
            <pre className="whitespace-pre-wrap font-sans text-xs text-muted-foreground">{run.preview}</pre>
          )}
          {percent !== null && (
            <div
              role="progressbar"
              aria-label="运行进度"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={percent}
              className="h-1.5 overflow-hidden rounded bg-muted"
            >
              <div className="h-full bg-primary" style={{ width: `${percent}%` }} />
            </div>
          )}
          {run.progress.length > 0 && (
            <ol className="flex flex-col gap-0.5 text-xs">
              {run.progress.map((entry, index) => (
                <li
                  // biome-ignore lint/suspicious/noArrayIndexKey: entries only ever append
                  key={index}
                  className={cn(
                    "text-muted-foreground",
                    entry.level === "warn" && "text-amber-700 dark:text-amber-400",
                    running && index === run.progress.length - 1 && "font-medium text-foreground",
                  )}
                >
                  {entry.message}
                </li>
              ))}
            </ol>
          )}
          {running && run.progress.length === 0 && <p className="text-xs text-muted-foreground">正在准备…</p>}
          {segments && <p className="text-xs text-muted-foreground">{segments}</p>}
          {run.summary && <p>{run.summary}</p>}
          {run.error && <p className="text-red-700 dark:text-red-400">{run.error}</p>}
          {drafts > 0 && <p className="text-xs">{drafts} 道候选题</p>}
          {/* A run stopped or failed before any draft says so in its own lines; only a finished run
              with nothing found gets the review's hint to adjust and run again. */}
          {!running && Array.isArray(run.drafts) && (drafts > 0 || run.state === "done") && (
            <DraftReviewPanel item={item} />
          )}
          <button
            type="button"
            onClick={() => setOpen(false)}
            className="self-stretch rounded py-1 text-xs text-muted-foreground hover:bg-muted"
          >
            收起
          </button>
        </div>
      )}
    </section>
  );
}

export const SkillRunCard = memo(SkillRunCardBody);
