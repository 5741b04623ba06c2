// Edits a paper's question in the bank's own editor; a save changes it in every paper, so the
// whole interface reloads afterwards.
import { Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { QuestionEditor } from "@/bank/public";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { errorText } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import type { Category, Question } from "@/lib/records";

type Load =
  { state: "loading" } | { state: "failed" } | { state: "ready"; question: Question; categories: Category[] };

export type QuestionEditDialogProps = { questionId: string | null; onClose: () => void };

export function QuestionEditDialog({ questionId, onClose }: QuestionEditDialogProps) {
  return (
    <Dialog open={questionId !== null} onOpenChange={(open) => !open && onClose()}>
      {questionId !== null && (
        <QuestionEditContent key={questionId} questionId={questionId} onClose={onClose} />
      )}
    </Dialog>
  );
}

function QuestionEditContent({ questionId, onClose }: { questionId: string; onClose: () => void }) {
  const qApi = useQApi();
  const [load, setLoad] = useState<Load>({ state: "loading" });

  useEffect(() => {
    let current = true;
    Promise.all([qApi.getQuestion({ id: questionId }), qApi.getCategories()])
      .then(([question, categories]) => {
        if (!question) throw new Error("题目不存在");
        if (current) setLoad({ state: "ready", question, categories });
      })
      .catch((error: unknown) => {
        if (!current) return;
        setLoad({ state: "failed" });
        toast.error(errorText(error, "加载题目失败"));
      });
    return () => {
      current = false;
    };
  }, [qApi, questionId]);

  let body: React.ReactNode;
  if (load.state === "loading")
    body = (
      <div className="flex justify-center p-10">
        <Loader2 aria-label="加载中" className="size-6 animate-spin text-muted-foreground" />
      </div>
    );
  else if (load.state === "failed")
    body = <p className="p-6 text-center text-sm text-destructive">加载题目失败</p>;
  else
    body = (
      <QuestionEditor
        categories={load.categories}
        question={load.question}
        onCancel={onClose}
        onSuccess={() => window.location.reload()}
      />
    );

  return (
    <DialogContent className="max-w-4xl">
      <div className="flex flex-col gap-1">
        <DialogTitle>修改题目</DialogTitle>
        <DialogDescription>编辑题目的全局内容。注意：这会影响所有引用此题目的试卷。</DialogDescription>
      </div>
      {body}
    </DialogContent>
  );
}
