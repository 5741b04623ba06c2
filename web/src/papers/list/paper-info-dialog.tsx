// The paper info form in a dialog: creates a paper (then opens it) or edits a paper's basic information.
import { zodResolver } from "@hookform/resolvers/zod";
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Loader2 } from "lucide-react";
import { useId, useState } from "react";
import { useForm } from "react-hook-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { runAction, withBaseRevision } from "@/lib/qapi/action";
import { CREATE_PAPER_BAD_ANSWER, createdId } from "@/lib/qapi/created";
import { conflictCurrent } from "@/lib/qapi/error";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Paper } from "@/lib/records";
import { type PaperFormValues, paperFormDefaults, paperFormSchema, paperWrite } from "./paper-form";

export type PaperInfoDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The paper to edit; absent to create one. */
  paper?: Pick<Paper, "id" | "title" | "description" | "timeLimit" | "totalScore" | "revision">;
};

export function PaperInfoDialog({ open, onOpenChange, paper }: PaperInfoDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      {open && <PaperInfoForm paper={paper} onDone={() => onOpenChange(false)} />}
    </Dialog>
  );
}

const fieldClass =
  "w-full rounded-md border border-input bg-background px-3 py-2 text-sm shadow-xs placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

function PaperInfoForm({ paper, onDone }: { paper: PaperInfoDialogProps["paper"]; onDone: () => void }) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const id = useId();
  const editing = paper !== undefined;
  const form = useForm<PaperFormValues>({
    resolver: zodResolver(paperFormSchema),
    defaultValues: paperFormDefaults(paper ?? null),
  });
  const { errors, isSubmitting } = form.formState;
  // The revision the edit is made from: the opened one, or the colleague's after a conflict.
  const [revision, setRevision] = useState(paper?.revision);

  const save = form.handleSubmit(async (values) => {
    const write = paperWrite(values);
    if (paper) {
      let saved = false;
      await runAction({
        run: async () => {
          await qApi.updatePaper(withBaseRevision({ id: paper.id, ...write }, revision));
          saved = true;
        },
        success: "试卷已更新",
        fallback: "更新试卷失败",
        followUp: () => invalidateBankKeys(queryClient, bankKeys.papers(), bankKeys.paper(paper.id)),
        // The form shows the colleague's version, to edit again from there.
        onConflict: async (error) => {
          const current = conflictCurrent<Paper>(error);
          if (current) {
            setRevision(current.revision);
            form.reset(paperFormDefaults(current));
          }
          await invalidateBankKeys(queryClient, bankKeys.papers(), bankKeys.paper(paper.id));
        },
      });
      if (saved) onDone();
      return;
    }
    const created = await runAction({
      run: async () => createdId(await qApi.createPaper(write), CREATE_PAPER_BAD_ANSWER),
      success: "试卷已创建",
      fallback: "创建试卷失败",
      followUp: () => invalidateBankKeys(queryClient, bankKeys.papers()),
    });
    if (created === undefined) return;
    form.reset();
    onDone();
    await navigate({ to: "/q/papers/$id", params: { id: created } });
  });

  const error = (name: keyof PaperFormValues) =>
    errors[name] && (
      <p id={`${id}-${name}-error`} className="text-sm text-destructive">
        {errors[name]?.message}
      </p>
    );
  const invalid = (name: keyof PaperFormValues) =>
    errors[name] ? { "aria-invalid": true, "aria-describedby": `${id}-${name}-error` } : {};

  return (
    <DialogContent>
      <div className="flex flex-col gap-1">
        <DialogTitle>{editing ? "编辑试卷信息" : "新建试卷"}</DialogTitle>
        <DialogDescription>
          {editing ? "修改试卷的基础信息，点击保存以更新。" : "填写以下信息以创建一份新的试卷草稿。"}
        </DialogDescription>
      </div>
      <form className="flex flex-col gap-4" noValidate onSubmit={(event) => void save(event)}>
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-title`}>标题</Label>
          <Input
            id={`${id}-title`}
            placeholder="输入试卷标题，例如：2026年春季期末考试"
            {...invalid("title")}
            {...form.register("title")}
          />
          {error("title")}
        </div>
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-description`}>描述</Label>
          <textarea
            id={`${id}-description`}
            rows={3}
            className={fieldClass}
            placeholder="输入试卷的相关描述信息（可选）"
            {...form.register("description")}
          />
        </div>
        <div className="grid grid-cols-2 gap-4">
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-timeLimit`}>限时 (分钟)</Label>
            <Input
              id={`${id}-timeLimit`}
              type="number"
              {...invalid("timeLimit")}
              {...form.register("timeLimit")}
            />
            {error("timeLimit")}
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-totalScore`}>总分</Label>
            <Input
              id={`${id}-totalScore`}
              type="number"
              {...invalid("totalScore")}
              {...form.register("totalScore")}
            />
            {error("totalScore")}
          </div>
        </div>
        <div className="flex justify-end gap-2">
          <DialogClose asChild>
            <Button type="button" variant="outline">
              取消
            </Button>
          </DialogClose>
          <Button type="submit" disabled={isSubmitting}>
            {isSubmitting && <Loader2 aria-hidden className="animate-spin" />}
            {editing ? "保存修改" : "创建并去排版"}
          </Button>
        </div>
      </form>
    </DialogContent>
  );
}
