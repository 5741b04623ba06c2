// The toolbar's formula dialog: a TeX field with a live preview, in the page (the browser's prompt
// has no preview, and the desktop window titles it with the page's address).
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { FormulaPreview } from "./formula-preview";

export const FORMULA_PROMPT = "在此输入 LaTeX 数学公式代码:";

export function FormulaDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onInsert: (latex: string) => void;
}) {
  const [latex, setLatex] = useState("");
  const fieldId = useId();
  const blank = latex.trim() === "";
  const close = (open: boolean) => {
    if (!open) setLatex("");
    props.onOpenChange(open);
  };
  const insert = () => {
    if (blank) return;
    props.onInsert(latex);
    close(false);
  };
  return (
    <Dialog open={props.open} onOpenChange={close}>
      <DialogContent>
        <DialogTitle>插入公式</DialogTitle>
        <DialogDescription>按 Enter 插入，Shift+Enter 换行。</DialogDescription>
        <label htmlFor={fieldId} className="text-sm font-medium">
          {FORMULA_PROMPT}
        </label>
        <textarea
          id={fieldId}
          value={latex}
          rows={3}
          spellCheck={false}
          placeholder="例如 \frac{1}{2} 或 x^2+y^2=1"
          className="w-full rounded-md border border-input bg-background px-3 py-2 font-mono text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          onChange={(event) => setLatex(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
              event.preventDefault();
              insert();
            }
          }}
        />
        <div aria-live="polite" className="min-h-12 rounded-md border border-dashed border-border p-2">
          {blank ? (
            <span className="text-sm text-muted-foreground">预览</span>
          ) : (
            <FormulaPreview latex={latex} display />
          )}
        </div>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={() => close(false)}>
            取消
          </Button>
          <Button disabled={blank} onClick={insert}>
            插入
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
