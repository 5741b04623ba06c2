// The dialog that names the new paper before it is created from the cart.
import { Loader2 } from "lucide-react";
import { useId } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { type CreateForm, canCreate } from "./create-paper";

export type CreateDialogProps = {
  open: boolean;
  onClose: () => void;
  form: CreateForm;
  onFormChange: (form: CreateForm) => void;
  cartSize: number;
  creating: boolean;
  onCreate: () => void;
};

const fieldClass =
  "w-full rounded-md border border-input bg-background px-3 py-2 text-sm shadow-xs placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

export function CreateDialog({
  open,
  onClose,
  form,
  onFormChange,
  cartSize,
  creating,
  onCreate,
}: CreateDialogProps) {
  const id = useId();
  const set = (patch: Partial<CreateForm>) => onFormChange({ ...form, ...patch });
  return (
    <Dialog open={open} onOpenChange={(next) => !next && !creating && onClose()}>
      <DialogContent>
        <div className="flex flex-col gap-1">
          <DialogTitle>生成试卷</DialogTitle>
          <DialogDescription>已选 {cartSize} 道题，会按购物车顺序放进「试题」题块。</DialogDescription>
        </div>
        <form
          className="flex flex-col gap-4"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            if (canCreate(form, cartSize, creating)) onCreate();
          }}
        >
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-name`}>试卷名称</Label>
            <Input
              id={`${id}-name`}
              placeholder="例如：判断推理 · 专项练习"
              value={form.name}
              onChange={(event) => set({ name: event.target.value })}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-description`}>描述（可选）</Label>
            <textarea
              id={`${id}-description`}
              rows={2}
              className={fieldClass}
              placeholder="这份试卷的用途或范围"
              value={form.description}
              onChange={(event) => set({ description: event.target.value })}
            />
          </div>
          <div className="grid grid-cols-2 gap-4">
            <div className="flex flex-col gap-2">
              <Label htmlFor={`${id}-time`}>时长（分钟）</Label>
              <Input
                id={`${id}-time`}
                type="number"
                min={0}
                value={form.timeLimit}
                onChange={(event) => set({ timeLimit: event.target.value })}
              />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor={`${id}-score`}>总分</Label>
              <Input
                id={`${id}-score`}
                type="number"
                min={0}
                value={form.totalScore}
                onChange={(event) => set({ totalScore: event.target.value })}
              />
            </div>
          </div>
          <div className="flex justify-end gap-2">
            <Button type="button" variant="outline" disabled={creating} onClick={onClose}>
              取消
            </Button>
            <Button type="submit" disabled={!canCreate(form, cartSize, creating)}>
              {creating && <Loader2 aria-hidden className="animate-spin" />}
              创建试卷
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
