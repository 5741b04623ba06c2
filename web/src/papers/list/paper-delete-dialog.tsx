// Deletes one paper after consent, optionally with the questions it holds; stays open until the list drops it.
import { useQueryClient } from "@tanstack/react-query";
import { Loader2 } from "lucide-react";
import { useId, useState } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Paper } from "@/lib/records";

export type PaperDeleteDialogProps = {
  paper: Pick<Paper, "id" | "title">;
  open: boolean;
  onOpenChange: (open: boolean) => void;
};

export function PaperDeleteDialog({ paper, open, onOpenChange }: PaperDeleteDialogProps) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const id = useId();
  const [withQuestions, setWithQuestions] = useState(false);
  const [busy, setBusy] = useState(false);

  const remove = async () => {
    setBusy(true);
    await runAction({
      run: () => qApi.deletePaper({ id: paper.id, deleteRelatedQuestions: withQuestions ? "true" : "false" }),
      success: "试卷已删除",
      fallback: "删除试卷失败",
      followUp: () => invalidateBankKeys(queryClient, bankKeys.papers()),
    });
    setBusy(false);
  };

  return (
    <AlertDialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <AlertDialogContent>
        <div className="flex flex-col gap-2">
          <AlertDialogTitle>确认删除试卷？</AlertDialogTitle>
          <AlertDialogDescription>
            此操作将永久删除 “<strong className="text-foreground">{paper.title}</strong>”
            及其包含的所有题目关联关系，且不可撤销。
          </AlertDialogDescription>
        </div>
        <div className="flex items-start gap-2">
          <Checkbox
            id={`${id}-questions`}
            className="mt-0.5"
            checked={withQuestions}
            disabled={busy}
            onCheckedChange={(checked) => setWithQuestions(checked === true)}
          />
          <label htmlFor={`${id}-questions`} className="text-sm">
            同时删除试卷包含的所有题目（题库中的原题也将被永久删除）
          </label>
        </div>
        <div className="flex justify-end gap-2">
          <AlertDialogCancel asChild>
            <Button variant="outline" disabled={busy}>
              取消
            </Button>
          </AlertDialogCancel>
          <Button variant="destructive" disabled={busy} onClick={() => void remove()}>
            {busy && <Loader2 aria-hidden className="animate-spin" />}
            确认删除
          </Button>
        </div>
      </AlertDialogContent>
    </AlertDialog>
  );
}
