// Shown when a save met a colleague's newer version: the editor keeps what the user typed, and the
// user chooses to compare, to save over theirs, or to take theirs.
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import type { FieldComparison } from "./conflict-fields";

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
      {comparing && <ComparisonTable comparison={comparison} />}
    </section>
  );
}

function ComparisonTable({ comparison }: { comparison: readonly FieldComparison[] }) {
  const changed = comparison.filter((row) => row.differs).length;
  return (
    <table className="w-full table-fixed border-collapse bg-background text-left">
      <caption className="pb-2 text-left text-muted-foreground">
        逐项对比：{changed > 0 ? `${changed} 项不同（已标出）` : "内容相同"}
      </caption>
      <thead>
        <tr className="border-b border-border">
          <th scope="col" className="w-20 p-2">
            字段
          </th>
          <th scope="col" className="p-2">
            我的修改
          </th>
          <th scope="col" className="p-2">
            对方的版本
          </th>
        </tr>
      </thead>
      <tbody>
        {comparison.map((row) => (
          <tr
            key={row.field}
            data-field={row.field}
            data-differs={row.differs}
            className={cn(
              "border-b border-border align-top",
              row.differs && "bg-amber-100 dark:bg-amber-900",
            )}
          >
            <th scope="row" className="p-2 font-medium">
              {row.label}
              {row.differs && (
                <span className="ml-1 text-xs text-amber-800 dark:text-amber-200">（不同）</span>
              )}
            </th>
            <td className="whitespace-pre-wrap break-words p-2">{row.mine}</td>
            <td className="whitespace-pre-wrap break-words p-2">{row.theirs}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
