import type { Table } from "@tanstack/react-table";
import { Settings2, X } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { DropdownMenuCheckboxItem } from "@/components/ui/dropdown-menu-checkbox-item";
import type { Question } from "@/lib/records";
import { HIDEABLE_COLUMNS } from "./columns";
import { FilterButton } from "./filter-button";
import { type FilterDefinition, filterChips } from "./filter-options";
import { type ColumnFilter, type FilterColumn, filterValues } from "./list-address";
import { SearchBox } from "./search-box";

export type ToolbarProps = {
  table: Table<Question>;
  definitions: readonly FilterDefinition[];
  columnFilters: readonly ColumnFilter[];
  filtered: boolean;
  onFilter: (column: FilterColumn, values: string[]) => void;
  onReset: () => void;
};

export function ListToolbar({
  table,
  definitions,
  columnFilters,
  filtered,
  onFilter,
  onReset,
}: ToolbarProps) {
  return (
    <div className="sticky top-0 z-10 flex flex-col gap-2 bg-background py-2">
      <search aria-label="筛选题目" className="flex flex-wrap items-center gap-2">
        <SearchBox
          value={filterValues(columnFilters, "title")[0] ?? ""}
          onChange={(text) => onFilter("title", text === "" ? [] : [text])}
        />
        {definitions.map((definition) => (
          <FilterButton
            key={definition.column}
            definition={definition}
            selected={filterValues(columnFilters, definition.column)}
            onChange={(values) => onFilter(definition.column, values)}
          />
        ))}
        {filtered && (
          <Button variant="ghost" size="sm" className="h-8 px-2" onClick={onReset}>
            重置
            <X aria-hidden />
          </Button>
        )}
        <ColumnMenu table={table} />
      </search>
      <FilterChips
        definitions={definitions}
        columnFilters={columnFilters}
        onFilter={onFilter}
        onReset={onReset}
      />
    </div>
  );
}

function ColumnMenu({ table }: { table: Table<Question> }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline" size="sm" className="ml-auto hidden h-8 lg:inline-flex">
          <Settings2 aria-hidden />
          视图
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="min-w-36">
        <DropdownMenuLabel>显示列</DropdownMenuLabel>
        <DropdownMenuSeparator />
        {table
          .getAllColumns()
          .filter((column) => column.getCanHide())
          .map((column) => (
            <DropdownMenuCheckboxItem
              key={column.id}
              checked={column.getIsVisible()}
              onCheckedChange={(value) => column.toggleVisibility(value === true)}
            >
              {HIDEABLE_COLUMNS[column.id] ?? column.id}
            </DropdownMenuCheckboxItem>
          ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function FilterChips({
  definitions,
  columnFilters,
  onFilter,
  onReset,
}: Pick<ToolbarProps, "definitions" | "columnFilters" | "onFilter" | "onReset">) {
  const chips = filterChips(definitions, columnFilters);
  if (chips.length === 0) return null;
  return (
    <section aria-label="已选筛选" className="flex flex-wrap items-center gap-2 text-sm">
      <span className="text-muted-foreground">已选筛选</span>
      {chips.map((chip) => (
        <span
          key={`${chip.column}:${chip.value}`}
          className="inline-flex items-center gap-1 rounded-full border border-border py-0.5 pr-1 pl-2.5 text-xs"
        >
          <span className="text-muted-foreground">{chip.title}</span>
          <span>{chip.label}</span>
          <button
            type="button"
            aria-label={`移除筛选：${chip.title} ${chip.label}`}
            className="rounded-full p-0.5 hover:bg-muted"
            onClick={() =>
              onFilter(
                chip.column,
                filterValues(columnFilters, chip.column).filter((v) => v !== chip.value),
              )
            }
          >
            <X aria-hidden className="size-3" />
          </button>
        </span>
      ))}
      <Button variant="link" size="sm" className="h-6 px-1" onClick={onReset}>
        清除全部
      </Button>
    </section>
  );
}
