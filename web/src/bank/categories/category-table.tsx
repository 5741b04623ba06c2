// The category tree as a table: expand and collapse, move within the siblings, edit and delete.
import { ArrowDown, ArrowUp, ChevronDown, ChevronRight, Pencil, Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import type { Category } from "@/lib/records";
import { type CategoryRow, descriptionCell } from "./category-rows";

export type CategoryTableProps = {
  rows: readonly CategoryRow[];
  collapsed: ReadonlySet<string>;
  moving: boolean;
  onToggle: (id: string) => void;
  onMove: (row: CategoryRow, direction: "up" | "down") => void;
  onEdit: (category: Category) => void;
  onDelete: (category: Category) => Promise<unknown>;
};

const HEADERS = ["#", "分类名称", "描述", "排序", "更新时间", "操作"];

const dateTime = new Intl.DateTimeFormat("zh-CN", { dateStyle: "short", timeStyle: "medium" });

function updatedCell(updatedAt: string): string {
  const date = new Date(updatedAt);
  return Number.isNaN(date.getTime()) ? updatedAt : dateTime.format(date);
}

export function CategoryTable({
  rows,
  collapsed,
  moving,
  onToggle,
  onMove,
  onEdit,
  onDelete,
}: CategoryTableProps) {
  return (
    <div className="overflow-x-auto rounded-md border border-border">
      <table className="w-full text-sm">
        <thead className="bg-muted/50">
          <tr className="border-b border-border">
            {HEADERS.map((header) => (
              <th key={header} className="h-10 px-3 text-left font-medium whitespace-nowrap">
                {header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td colSpan={HEADERS.length} className="h-24 px-3 text-center text-muted-foreground">
                暂无分类，点击右上角新建
              </td>
            </tr>
          ) : (
            rows.map((row) => (
              <CategoryTableRow
                key={row.category.id}
                row={row}
                expanded={!collapsed.has(row.category.id)}
                moving={moving}
                onToggle={onToggle}
                onMove={onMove}
                onEdit={onEdit}
                onDelete={onDelete}
              />
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}

function CategoryTableRow({
  row,
  expanded,
  moving,
  onToggle,
  onMove,
  onEdit,
  onDelete,
}: Omit<CategoryTableProps, "rows" | "collapsed"> & { row: CategoryRow; expanded: boolean }) {
  const { category, level, siblings } = row;
  const position = siblings.findIndex((s) => s.id === category.id);
  return (
    <tr className="border-b border-border last:border-0 hover:bg-muted/40">
      <td className="px-3 py-2 text-muted-foreground tabular-nums">{row.number}</td>
      <td className="px-3 py-2">
        <div className="flex items-center gap-1" style={{ paddingLeft: `${level * 1.5}rem` }}>
          {row.hasChildren ? (
            <Button
              variant="ghost"
              size="icon-sm"
              aria-expanded={expanded}
              aria-label={`${expanded ? "折叠" : "展开"}${category.name}`}
              onClick={() => onToggle(category.id)}
            >
              {expanded ? <ChevronDown aria-hidden /> : <ChevronRight aria-hidden />}
            </Button>
          ) : (
            <span className="inline-block size-7" aria-hidden />
          )}
          {level > 0 && (
            <span aria-hidden className="text-muted-foreground">
              └─
            </span>
          )}
          <span className="font-medium">{category.name}</span>
        </div>
      </td>
      <td className="px-3 py-2 text-muted-foreground">{descriptionCell(category.description)}</td>
      <td className="px-3 py-2">
        <div className="flex gap-1">
          <Button
            variant="outline"
            size="sm"
            disabled={moving || position <= 0}
            aria-label={`上移${category.name}`}
            onClick={() => onMove(row, "up")}
          >
            <ArrowUp aria-hidden />
            上移
          </Button>
          <Button
            variant="outline"
            size="sm"
            disabled={moving || position < 0 || position >= siblings.length - 1}
            aria-label={`下移${category.name}`}
            onClick={() => onMove(row, "down")}
          >
            <ArrowDown aria-hidden />
            下移
          </Button>
        </div>
      </td>
      <td className="px-3 py-2 whitespace-nowrap text-muted-foreground">{updatedCell(category.updatedAt)}</td>
      <td className="px-3 py-2">
        <div className="flex gap-1">
          <Button
            variant="ghost"
            size="sm"
            aria-label={`编辑${category.name}`}
            onClick={() => onEdit(category)}
          >
            <Pencil aria-hidden />
            编辑
          </Button>
          <ConfirmPopover
            title="确定要删除此分类吗？"
            description="删除分类后，该分类下的所有题目将变为“未分类”。此操作无法撤销。"
            onConfirm={() => onDelete(category)}
            align="end"
          >
            <Button variant="ghost" size="icon-sm" aria-label={`删除${category.name}`}>
              <Trash2 aria-hidden className="text-destructive" />
            </Button>
          </ConfirmPopover>
        </div>
      </td>
    </tr>
  );
}
