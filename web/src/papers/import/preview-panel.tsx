// The recognised structure of the last preview: the paper title and each section's first questions.
import type { ReactNode } from "react";
import { Badge } from "@/components/ui/badge";
import type { PaperPreview } from "./paper-grammar";
import { PREVIEWED_QUESTIONS, paperTotal, type SummaryLine, sectionSummary } from "./preview-lines";

/** What is shown beside a question of the preview, by its section and its place in it. */
export type QuestionMark = (section: number, question: number) => ReactNode;

function QuestionLines({
  lines,
  mark,
}: {
  lines: SummaryLine[];
  mark?: ((line: number) => ReactNode) | undefined;
}) {
  return lines.map((line, i) => (
    // biome-ignore lint/suspicious/noArrayIndexKey: a snapshot; lines never move
    <p key={i} className="flex flex-col text-muted-foreground">
      <span className="truncate">{line.text}</span>
      <span className="text-xs">{line.note}</span>
      {mark?.(i)}
    </p>
  ));
}

export function PreviewPanel({ preview, mark }: { preview: PaperPreview | null; mark?: QuestionMark }) {
  return (
    <section
      aria-labelledby="paper-parse-preview"
      className="flex flex-col gap-3 rounded-lg border border-border p-4 text-sm"
    >
      <h2 id="paper-parse-preview" className="font-semibold">
        解析结果预览
      </h2>
      {preview === null ? (
        <p className="text-muted-foreground">点击“生成预览”查看解析情况</p>
      ) : (
        <>
          <div className="flex flex-col gap-1">
            <h3 className="text-xs text-muted-foreground">试卷标题</h3>
            <p className="font-medium break-words" data-testid="preview-title">
              {preview.title}
            </p>
            <p className="text-muted-foreground" data-testid="preview-total">
              {paperTotal(preview)}
            </p>
          </div>
          <h3 className="text-xs text-muted-foreground">题块预览 ({preview.sections.length})</h3>
          <ul className="flex flex-col gap-3">
            {preview.sections.map((section, index) => {
              const summary = sectionSummary(section);
              return (
                // biome-ignore lint/suspicious/noArrayIndexKey: a snapshot; sections never move
                <li key={index} className="flex flex-col gap-1 rounded-md border border-border p-3">
                  <span className="font-medium break-words">{summary.title}</span>
                  <span className="flex flex-wrap gap-1">
                    <Badge variant="secondary">{summary.count} 道题</Badge>
                    {summary.score !== null && <Badge variant="outline">{summary.score} 分</Badge>}
                  </span>
                  {summary.note && (
                    <p className="text-xs text-amber-800 dark:text-amber-300">{summary.note}</p>
                  )}
                  <QuestionLines lines={summary.lines} mark={mark && ((line) => mark(index, line))} />
                  {summary.rest > 0 && (
                    // The others on request, so each question's type and score can be checked.
                    <details className="text-muted-foreground">
                      <summary className="cursor-pointer text-xs">... 及另外 {summary.rest} 道题目</summary>
                      <QuestionLines
                        lines={summary.more}
                        mark={mark && ((line) => mark(index, PREVIEWED_QUESTIONS + line))}
                      />
                    </details>
                  )}
                </li>
              );
            })}
          </ul>
        </>
      )}
    </section>
  );
}
