// The editor's quiet "相似题目 (n)": the bank's questions like the one being typed, opened side by side
// with it, the differences marked. It never stands in the way of typing or saving.
import { useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { useQuestion } from "@/lib/qapi/hooks";
import type { SimilarQuestion } from "@/lib/qapi/similarity";
import { SimilarCompare } from "@/lib/similarity/similar-compare";
import { comparedText, othersThan, similarityPercent } from "@/lib/similarity/similarity-marks";
import { useSettledValue, useSimilarQuestions } from "@/lib/similarity/use-similar";
import type { EditorState } from "../editor/editor-state";
import { editorWriteBody } from "../editor/write-body";
import { editorSimilarityBody } from "./editor-similar";

/** How long the typing rests before the bank is asked. */
const SETTLE_MS = 800;

function MatchComparison({ match, current }: { match: SimilarQuestion; current: string }) {
  const stored = useQuestion(match.id);
  if (stored.isPending) return <p className="text-sm text-muted-foreground">加载中...</p>;
  if (stored.isError || stored.data === undefined) {
    return <p className="text-sm text-red-600">无法读取该题目</p>;
  }
  return (
    <SimilarCompare
      similarity={match.similarity}
      left={{ heading: "当前题目", text: current }}
      right={{ heading: "题库中的题目", text: comparedText(stored.data) }}
    />
  );
}

export function SimilarHint({ state, ownId }: { state: EditorState; ownId?: string | undefined }) {
  const settled = useSettledValue(state, SETTLE_MS);
  const body = useMemo(() => editorWriteBody(settled), [settled]);
  const request = useMemo(() => editorSimilarityBody(body), [body]);
  const similar = useSimilarQuestions(request);
  const matches = request === null ? [] : othersThan(similar.data ?? [], ownId);
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);
  if (matches.length === 0) return null;
  const shown = matches.find((match) => match.id === chosen) ?? matches[0];

  return (
    <>
      <Button
        type="button"
        variant="ghost"
        size="sm"
        className="text-muted-foreground"
        onClick={() => setOpen(true)}
      >
        相似题目 ({matches.length})
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-w-4xl">
          <DialogTitle>相似题目</DialogTitle>
          <DialogDescription>题库中与当前题目相似的题目，按相似度从高到低排列。</DialogDescription>
          <ul className="flex flex-col gap-1" aria-label="相似题目列表">
            {matches.map((match) => (
              <li key={match.id}>
                <button
                  type="button"
                  aria-pressed={match.id === shown?.id}
                  className={cn(
                    "flex w-full items-center gap-2 rounded-md border border-border px-2 py-1 text-left text-sm",
                    match.id === shown?.id ? "bg-muted" : "hover:bg-muted/60",
                  )}
                  onClick={() => setChosen(match.id)}
                >
                  <span className="shrink-0 font-medium tabular-nums">
                    {similarityPercent(match.similarity)}
                  </span>
                  <span className="truncate">{match.title}</span>
                </button>
              </li>
            ))}
          </ul>
          {shown && <MatchComparison match={shown} current={comparedText(body)} />}
        </DialogContent>
      </Dialog>
    </>
  );
}
