// Shown when a save met a colleague's newer version: the editor keeps what the user typed, and the
// user chooses to compare, to save over theirs, or to take theirs.
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import type { FieldComparison } from "./conflict-fields";
import { FieldComparisonTable } from "./field-comparison-table";

type ConflictPanelProps = {
  message: string;
  comparison: readonly FieldComparison[];
  saving: boolean;
  onSaveMine: () => void;
  onTakeTheirs: () => void;
};

export function ConflictPanel({ message, comparison, saving, onSaveMine, onTakeTheirs }: ConflictPanelProps) {
  const [comparing, setComparing] = useState(false);
  const titleId = useId();
  return (
    <section
      aria-labelledby={titleId}
      className="flex flex-col gap-3 rounded-md border border-amber-500 bg-amber-50 p-4 text-sm dark:bg-amber-950"
    >
      <h2 id={titleId} className="font-medium">
        保存冲突
      </h2>
      <p role="alert">{message}。你的修改仍保留在编辑器中。</p>
      <div className="flex flex-wrap gap-2">
        <Button
          type="button"
          variant="outline"
          aria-expanded={comparing}
          onClick={() => setComparing(!comparing)}
        >
          查看对方的修改
        </Button>
        <Button type="button" disabled={saving} onClick={onSaveMine}>
          以我的为准保存
        </Button>
        <Button type="button" variant="destructive" disabled={saving} onClick={onTakeTheirs}>
          放弃我的修改
        </Button>
      </div>
      {comparing && (
        <FieldComparisonTable
          caption={`逐项对比：${changedText(comparison)}`}
          rows={comparison}
          left="我的修改"
          right="对方的版本"
        />
      )}
    </section>
  );
}

function changedText(comparison: readonly FieldComparison[]): string {
  const changed = comparison.filter((row) => row.differs).length;
  return changed > 0 ? `${changed} 项不同（已标出）` : "内容相同";
}
