// The 双向细目表 on screen: one header row for the groups, one for the columns, a row per knowledge
// point (or category) and the totals; each cell the item numbers over their score.
import { cn } from "@/components/ui/cn";
import { rowHeading } from "./analysis-texts";
import { cellAmount, numbersText, type SpecTable, type TableCell } from "./two-way-table";

type CellProps = { cell: TableCell; byCount: boolean; marked?: ReadonlySet<number>; strong?: boolean };

function Cell({ cell, byCount, marked, strong }: CellProps) {
  if (cell.count === 0)
    return (
      <td className="border border-border px-2 py-1.5 text-center text-muted-foreground">
        <span aria-hidden>·</span>
        <span className="sr-only">无</span>
      </td>
    );
  return (
    <td className={cn("border border-border px-2 py-1.5 align-top", strong && "bg-muted font-medium")}>
      <div className="break-words">{numbersText(cell.numbers, marked)}</div>
      <div className="text-xs text-muted-foreground">{cellAmount(cell, byCount)}</div>
    </td>
  );
}

export function SpecTableView({ table }: { table: SpecTable }) {
  const marked = new Set(table.shared);
  const types = table.columns.filter((c) => c.group === "type");
  const heading = rowHeading(table.mode);
  return (
    // The table can be wider than the page: a scroll area of its own, which the keyboard must reach.
    <section
      aria-label="双向细目表内容"
      // biome-ignore lint/a11y/noNoninteractiveTabindex: a scrolling region without focusable content needs a tab stop
      tabIndex={0}
      className="overflow-x-auto rounded-md focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
    >
      <table className="w-full min-w-[40rem] border-collapse text-sm">
        <thead className="bg-muted/60">
          <tr>
            <th scope="col" rowSpan={2} className="border border-border px-2 py-1.5 text-left">
              {heading}
            </th>
            {types.length > 0 && (
              <th scope="colgroup" colSpan={types.length} className="border border-border px-2 py-1.5">
                题型
              </th>
            )}
            <th scope="colgroup" colSpan={3} className="border border-border px-2 py-1.5">
              难度
            </th>
            <th scope="col" rowSpan={2} className="border border-border px-2 py-1.5">
              合计
            </th>
          </tr>
          <tr>
            {table.columns.map((column) => (
              <th key={column.key} scope="col" className="border border-border px-2 py-1.5 font-medium">
                {column.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {table.rows.map((row) => (
            <tr key={row.key}>
              <th scope="row" className="border border-border px-2 py-1.5 text-left font-medium">
                {row.label}
              </th>
              {row.cells.map((cell, i) => (
                <Cell key={table.columns[i]?.key} cell={cell} byCount={table.byCount} marked={marked} />
              ))}
              <Cell cell={row.total} byCount={table.byCount} marked={marked} strong />
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="font-medium">
            <th scope="row" className="border border-border bg-muted px-2 py-1.5 text-left">
              合计
            </th>
            {table.totals.map((cell, i) => (
              <Cell key={table.columns[i]?.key} cell={cell} byCount={table.byCount} strong />
            ))}
            <Cell cell={table.total} byCount={table.byCount} strong />
          </tr>
        </tfoot>
      </table>
    </section>
  );
}
