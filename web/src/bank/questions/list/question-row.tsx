// One row of the question table, memoised: a changed selection redraws the rows whose check box
// changed, not the whole page.
import { flexRender, type Row } from "@tanstack/react-table";
import { memo } from "react";
import type { Question } from "@/lib/records";

export type QuestionRowProps = {
  row: Row<Question>;
  selected: boolean;
  /** What else the cells show (the visible columns, the page): a change redraws the row. */
  layout: string;
};

export const QuestionRow = memo(function QuestionRow({ row, selected }: QuestionRowProps) {
  return (
    <tr
      data-state={selected ? "selected" : undefined}
      data-question-id={row.original.id}
      className="cursor-pointer border-b border-border last:border-0 hover:bg-muted/40 data-[state=selected]:bg-muted"
    >
      {row.getVisibleCells().map((cell) => (
        <td key={cell.id} className="px-3 py-2 align-middle">
          {flexRender(cell.column.columnDef.cell, cell.getContext())}
        </td>
      ))}
    </tr>
  );
});

/**
 * The question a click on the table opens: a plain click on a row, outside its controls (check box,
 * links, buttons) and not the end of a text selection. The keyboard reaches the same editor through
 * the row's edit link.
 */
export function questionOpenedBy(event: React.MouseEvent<HTMLElement>): string | null {
  if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return null;
  const target = event.target as HTMLElement;
  if (target.closest("a, button, input, label, [role='checkbox'], [role='menu'], [role='dialog']"))
    return null;
  if ((window.getSelection()?.toString() ?? "") !== "") return null;
  return target.closest<HTMLElement>("tr[data-question-id]")?.dataset.questionId ?? null;
}
