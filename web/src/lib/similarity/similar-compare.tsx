// Two questions side by side, the characters one has and the other lacks marked on each side.
import { useMemo } from "react";
import { cn } from "@/components/ui/cn";
import { similarityPercent } from "./similarity-marks";
import { type DiffRun, diffTexts } from "./text-diff";

export type ComparedSide = { heading: string; text: string };

/** A text in runs, the changed ones marked. */
export function MarkedText({ runs }: { runs: DiffRun[] }) {
  return (
    <p className="text-sm break-words whitespace-pre-wrap">
      {runs.map((run, index) =>
        run.changed ? (
          // biome-ignore lint/suspicious/noArrayIndexKey: the runs of one fixed text
          <mark key={index} className="rounded-sm bg-amber-200 text-foreground dark:bg-amber-700/60">
            {run.text}
          </mark>
        ) : (
          // biome-ignore lint/suspicious/noArrayIndexKey: the runs of one fixed text
          <span key={index}>{run.text}</span>
        ),
      )}
    </p>
  );
}

export function SimilarCompare({
  left,
  right,
  similarity,
  className,
}: {
  left: ComparedSide;
  right: ComparedSide;
  similarity: number;
  className?: string;
}) {
  const diff = useMemo(() => diffTexts(left.text, right.text), [left.text, right.text]);
  return (
    <div className={cn("flex flex-col gap-2", className)}>
      <p className="text-sm">
        相似度 <strong>{similarityPercent(similarity)}</strong>
        <span className="text-xs text-muted-foreground">（不同之处已标出）</span>
      </p>
      <div className="grid gap-3 md:grid-cols-2">
        {[
          { side: left, runs: diff.left },
          { side: right, runs: diff.right },
        ].map(({ side, runs }) => (
          <section
            key={side.heading}
            className="flex min-w-0 flex-col gap-1 rounded-md border border-border p-3"
          >
            <h3 className="text-xs font-medium text-muted-foreground">{side.heading}</h3>
            <MarkedText runs={runs} />
          </section>
        ))}
      </div>
    </div>
  );
}
