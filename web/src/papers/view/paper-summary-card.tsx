// The paper's summary above its content: status, counts, title, description, figures and update time.
import { Badge } from "@/components/ui/badge";
import type { PaperDetail } from "@/lib/records";
import { localDateTime, shownNumber } from "../list/paper-filters";
import { PaperStatusBadge } from "../list/paper-status-badge";
import { paperSummary, scoreDifferenceText } from "./paper-summary";

export function PaperSummaryCard({ paper }: { paper: PaperDetail }) {
  const summary = paperSummary(paper);
  const difference = scoreDifferenceText(paper);
  const updated = localDateTime(paper.updatedAt);
  return (
    <section
      aria-label="试卷概览"
      className="flex flex-col gap-4 rounded-lg border border-border bg-background p-5"
    >
      <div className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
        <PaperStatusBadge status={paper.status} />
        <span>
          {summary.sections} 个题块 · {summary.questions} 道题
        </span>
      </div>
      <div className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold break-words">{paper.title}</h1>
        <p className="text-sm text-muted-foreground">{paper.description || "暂无描述"}</p>
      </div>
      <dl className="grid grid-cols-3 gap-3">
        {[
          ["题块", summary.sections],
          ["题目", summary.questions],
          [summary.scoreLabel, summary.score],
        ].map(([label, value]) => (
          <div key={label} className="rounded-md bg-muted px-3 py-2">
            <dt className="text-xs text-muted-foreground">{label}</dt>
            <dd className="text-lg font-semibold">{value}</dd>
          </div>
        ))}
      </dl>
      {difference && (
        <p className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100">
          {difference}
        </p>
      )}
      <div className="flex flex-wrap items-center gap-2 border-t border-border pt-3">
        <Badge variant="outline">时长 {shownNumber(paper.timeLimit)} 分钟</Badge>
        <Badge variant="outline">总分 {summary.score} 分</Badge>
        <Badge variant="outline">{summary.questions} 道题</Badge>
        {updated && <span className="ml-auto text-xs text-muted-foreground">更新于 {updated}</span>}
      </div>
    </section>
  );
}
