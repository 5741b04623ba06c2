// The summary of the analysis: count, total and difficulty coefficient, the score split four ways,
// and the items still without a knowledge point, each a link to its question.
import { Link } from "@tanstack/react-router";
import {
  MULTI_TAG_NOTE,
  shareText,
  splitTables,
  summaryFigures,
  summaryNotes,
  untaggedHeading,
} from "./analysis-texts";
import type { Bucket, PaperAnalysis } from "./paper-analysis";
import { scoreText } from "./score";

function SplitTable({
  title,
  rowLabel,
  buckets,
  whole,
}: {
  title: string;
  rowLabel: string;
  buckets: Bucket[];
  whole: number;
}) {
  return (
    <table className="w-full border-collapse text-sm">
      <caption className="pb-1 text-left font-semibold">{title}</caption>
      <thead>
        <tr className="border-b border-border text-xs text-muted-foreground">
          <th scope="col" className="py-1 text-left font-medium">
            {rowLabel}
          </th>
          <th scope="col" className="py-1 text-right font-medium">
            题数
          </th>
          <th scope="col" className="py-1 text-right font-medium">
            分值
          </th>
          <th scope="col" className="py-1 text-right font-medium">
            占比
          </th>
        </tr>
      </thead>
      <tbody>
        {buckets.length === 0 ? (
          <tr>
            <td colSpan={4} className="py-1 text-muted-foreground">
              暂无题目
            </td>
          </tr>
        ) : (
          buckets.map((bucket) => (
            <tr key={bucket.key} className="border-b border-border/60">
              <th scope="row" className="max-w-48 truncate py-1 text-left font-normal" title={bucket.label}>
                {bucket.label}
              </th>
              <td className="py-1 text-right tabular-nums">{bucket.count}</td>
              <td className="py-1 text-right tabular-nums">{scoreText(bucket.score)}</td>
              <td className="py-1 text-right tabular-nums">{shareText(bucket.score, whole)}</td>
            </tr>
          ))
        )}
      </tbody>
    </table>
  );
}

export type SummaryViewProps = {
  analysis: PaperAnalysis;
  statedTotal: number | null;
  /** Links to the untagged questions; off for the composer's cart, which leaving the page empties. */
  linkQuestions: boolean;
};

export function SummaryView({ analysis, statedTotal, linkQuestions }: SummaryViewProps) {
  const notes = summaryNotes(analysis, statedTotal);
  return (
    <section aria-label="分析概况" className="flex flex-col gap-4">
      <dl className="grid grid-cols-3 gap-3">
        {summaryFigures(analysis).map(({ label, value }) => (
          <div key={label} className="rounded-md bg-muted px-3 py-2">
            <dt className="text-xs text-muted-foreground">{label}</dt>
            <dd className="text-lg font-semibold">{value}</dd>
          </div>
        ))}
      </dl>
      <ul className="flex flex-col gap-0.5 text-xs text-muted-foreground">
        {notes.map((note) => (
          <li key={note}>{note}</li>
        ))}
      </ul>
      <div className="grid gap-x-6 gap-y-4 md:grid-cols-2">
        {splitTables(analysis).map((split) => (
          <div key={split.title} className="flex flex-col gap-1">
            <SplitTable {...split} whole={analysis.score} />
            {split.rowLabel === "知识点" && analysis.multiTagged.length > 0 && (
              <p className="text-xs text-muted-foreground">{MULTI_TAG_NOTE}</p>
            )}
          </div>
        ))}
      </div>
      {analysis.untagged.length > 0 && (
        <section aria-labelledby="analysis-untagged" className="flex flex-col gap-1.5">
          <h4 id="analysis-untagged" className="text-sm font-semibold">
            {untaggedHeading(analysis.untagged.length)}
          </h4>
          <ul className="flex flex-col gap-1 text-sm">
            {analysis.untagged.map((item) => (
              <li key={item.number} className="flex min-w-0 gap-2">
                <span className="w-14 shrink-0 text-muted-foreground">第 {item.number} 题</span>
                {linkQuestions ? (
                  <Link
                    to="/q/questions/$id"
                    params={{ id: item.questionId }}
                    className="min-w-0 truncate text-primary underline-offset-4 hover:underline"
                  >
                    {item.title}
                  </Link>
                ) : (
                  <span className="min-w-0 truncate">{item.title}</span>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
    </section>
  );
}
