// Before a save: the formulas that do not typeset, each with its error, and the choice to go back
// or to save them as they are.
import type { BrokenFormula } from "@/components/rich-input/formula-check";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";

export function BrokenFormulasDialog(props: {
  broken: readonly BrokenFormula[] | null;
  onBack: () => void;
  onSaveAnyway: () => void;
}) {
  const broken = props.broken ?? [];
  return (
    <AlertDialog
      open={props.broken !== null}
      onOpenChange={(open) => {
        if (!open) props.onBack();
      }}
    >
      <AlertDialogContent className="max-w-lg">
        <AlertDialogTitle>有 {broken.length} 个公式无法显示</AlertDialogTitle>
        <AlertDialogDescription>
          这些公式保存后会显示为红色的源码。可以返回修改，或仍要保存。
        </AlertDialogDescription>
        <ul className="flex max-h-60 flex-col gap-2 overflow-y-auto text-sm">
          {broken.map((formula, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: the list is fixed while the dialog is open
            <li key={index} className="rounded-md border border-border p-2">
              <code className="font-mono break-all">{formula.latex}</code>
              <p className="text-red-600">{formula.error}</p>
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
