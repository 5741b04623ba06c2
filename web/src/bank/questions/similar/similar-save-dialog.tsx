// Before a save that the bank already holds: the near-copies found, and the choice to go back or to
// save anyway.
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import type { SimilarQuestion } from "@/lib/qapi/similarity";
import { SAVE_ANYWAY_QUESTION, similarityPercent } from "@/lib/similarity/similarity-marks";

export function SimilarSaveDialog(props: {
  matches: readonly SimilarQuestion[] | null;
  onBack: () => void;
  onSaveAnyway: () => void;
}) {
  const matches = props.matches ?? [];
  return (
    <AlertDialog
      open={props.matches !== null}
      onOpenChange={(open) => {
        if (!open) props.onBack();
      }}
    >
      <AlertDialogContent className="max-w-lg">
        <AlertDialogTitle>{SAVE_ANYWAY_QUESTION}</AlertDialogTitle>
        <AlertDialogDescription>以下题目与当前题目高度相似：</AlertDialogDescription>
        <ul className="flex max-h-60 flex-col gap-2 overflow-y-auto text-sm">
          {matches.map((match) => (
            <li key={match.id} className="flex gap-2 rounded-md border border-border p-2">
              <span className="shrink-0 font-medium tabular-nums">{similarityPercent(match.similarity)}</span>
              <span className="break-words">{match.title}</span>
            </li>
          ))}
        </ul>
        <div className="flex justify-end gap-2">
          <AlertDialogCancel asChild>
            <Button variant="outline">返回修改</Button>
          </AlertDialogCancel>
          <Button onClick={props.onSaveAnyway}>仍要保存</Button>
        </div>
      </AlertDialogContent>
    </AlertDialog>
  );
}
