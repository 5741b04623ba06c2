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
      className="border-b border-border last:border-0 hover:bg-muted/40 data-[state=selected]:bg-muted"
    >
      {row.getVisibleCells().map((cell) => (
        <td key={cell.id} className="px-3 py-2 align-middle">
          {flexRender(cell.column.columnDef.cell, cell.getContext())}
        </td>
      ))}
    </tr>
  );
});
