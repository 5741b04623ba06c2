// The question table's columns in display order, with their cells.
import type { ColumnDef } from "@tanstack/react-table";
import { Badge } from "@/components/ui/badge";
import { Checkbox } from "@/components/ui/checkbox";
import type { Question } from "@/lib/records";
import { difficultyCell, rowNumber, statusCell, tagCell, titleCell, typeCell, updatedAtCell } from "./cells";
import { SortableHeader } from "./column-header";
import { DeleteQuestionButton, EditQuestionLink, RestoreQuestionButton } from "./row-actions";
import { RowIcon } from "./row-icon";

/** The hideable columns with the labels of the "视图" menu. */
export const HIDEABLE_COLUMNS: Record<string, string> = {
  type: "题型",
  categoryId: "所属分类",
  difficulty: "难度",
  status: "状态",
  tags: "标签",
  updatedAt: "更新时间",
};

/**
 * `onAskDelete`: the row's delete button was pressed; the table confirms beside it. `onRestore`: an
 * archived row's "取消归档" was pressed.
 */
export function questionColumns(
  onAskDelete: (id: string, button: HTMLElement) => void,
  onRestore: (id: string) => void = () => undefined,
): ColumnDef<Question>[] {
  return [
    {
      id: "select",
      enableSorting: false,
      enableHiding: false,
      header: ({ table }) => (
        <Checkbox
          aria-label="选择本页全部题目"
          checked={table.getIsAllPageRowsSelected() || (table.getIsSomePageRowsSelected() && "indeterminate")}
          onCheckedChange={(value) => table.toggleAllPageRowsSelected(value === true)}
        />
      ),
      // A native check box per row: two hundred of the styled ones weigh on the page.
      cell: ({ row }) => (
        <input
          type="checkbox"
          aria-label={`选择第 ${row.index + 1} 行`}
          className="row-check"
          checked={row.getIsSelected()}
          onChange={(event) => row.toggleSelected(event.target.checked)}
        />
      ),
    },
    {
      id: "index",
      enableSorting: false,
      enableHiding: false,
      header: "#",
      cell: ({ row, table }) => {
        const { pageIndex, pageSize } = table.getState().pagination;
        return <span className="text-muted-foreground">{rowNumber(pageIndex, pageSize, row.index)}</span>;
      },
    },
    {
      id: "title",
      accessorFn: (question) => titleCell(question),
      enableSorting: false,
      enableHiding: false,
      header: "题干",
      cell: ({ getValue }) => (
        <span className="block max-w-52 truncate 2xl:max-w-md" title={String(getValue())}>
          {String(getValue())}
        </span>
      ),
    },
    {
      id: "type",
      accessorKey: "type",
      header: ({ column }) => <SortableHeader column={column} title="题型" />,
      cell: ({ row }) => <Badge variant="outline">{typeCell(row.original.type)}</Badge>,
    },
    {
      id: "categoryId",
      accessorKey: "categoryId",
      header: ({ column }) => <SortableHeader column={column} title="所属分类" />,
      cell: ({ row }) => (
        <span className="flex items-center gap-1.5 whitespace-nowrap">
          <RowIcon shape="folder" className="text-muted-foreground" />
          {row.original.categoryName || "未分类"}
        </span>
      ),
    },
    {
      id: "difficulty",
      accessorKey: "difficulty",
      header: ({ column }) => <SortableHeader column={column} title="难度" />,
      cell: ({ row }) => {
        const { label, colour } = difficultyCell(row.original.difficulty);
        return <Badge variant={colour ?? "secondary"}>{label}</Badge>;
      },
    },
    {
      id: "status",
      accessorKey: "status",
      header: ({ column }) => <SortableHeader column={column} title="状态" />,
      cell: ({ row }) => {
        const { label, outlined } = statusCell(row.original);
        return outlined ? <Badge variant="outline">{label}</Badge> : <span>{label}</span>;
      },
    },
    {
      id: "tags",
      enableSorting: false,
      header: "标签",
      cell: ({ row }) => {
        const { shown, more } = tagCell(row.original);
        if (shown.length === 0) return <span className="text-muted-foreground">—</span>;
        return (
          <span className="flex max-w-48 min-w-32 flex-wrap items-center gap-1">
            {shown.map((value, i) => (
              // Two tags of different kinds may share a value.
              // biome-ignore lint/suspicious/noArrayIndexKey: the position tells them apart
              <Badge key={`${i}-${value}`} variant="secondary" className="px-1.5 py-0 font-normal">
                {value}
              </Badge>
            ))}
            {more > 0 && <span className="text-xs text-muted-foreground">+{more}</span>}
          </span>
        );
      },
    },
    {
      id: "updatedAt",
      accessorKey: "updatedAt",
      header: ({ column }) => <SortableHeader column={column} title="更新时间" />,
      cell: ({ row }) => <span className="whitespace-nowrap">{updatedAtCell(row.original.updatedAt)}</span>,
    },
    {
      id: "actions",
      enableSorting: false,
      enableHiding: false,
      header: "操作",
      cell: ({ row }) => (
        <span className="flex items-center gap-1">
          <EditQuestionLink id={row.original.id} />
          {row.original.status === "archived" && (
            <RestoreQuestionButton onRestore={() => onRestore(row.original.id)} />
          )}
          <DeleteQuestionButton onAsk={(button) => onAskDelete(row.original.id, button)} />
        </span>
      ),
    },
  ];
}
