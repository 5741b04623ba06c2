// Two versions of a question side by side, one row per field, the rows that differ marked in colour
// and in words (for screen readers and colour-blind readers alike).
import { cn } from "@/components/ui/cn";
import type { FieldComparison } from "./conflict-fields";

type FieldComparisonTableProps = {
  caption: string;
  rows: readonly FieldComparison[];
  /** The column heads of the two sides, in the order of `mine` and `theirs`. */
  left: string;
  right: string;
};

export function FieldComparisonTable({ caption, rows, left, right }: FieldComparisonTableProps) {
  return (
    <table className="w-full table-fixed border-collapse bg-background text-left">
      <caption className="pb-2 text-left text-muted-foreground">{caption}</caption>
      <thead>
        <tr className="border-b border-border">
          <th scope="col" className="w-24 p-2">
            字段
          </th>
          <th scope="col" className="p-2">
            {left}
          </th>
          <th scope="col" className="p-2">
            {right}
          </th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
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
                <span className="ml-1 text-xs text-amber-900 dark:text-amber-100">（不同）</span>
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
