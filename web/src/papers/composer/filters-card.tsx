// The composer's filter card: keyword, type, difficulty, the category tree with collapse, and the reset.
import { ChevronDown, ChevronRight } from "lucide-react";
import { useId, useMemo } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import type { Category } from "@/lib/records";
import { DIFFICULTY_CHOICES, isDifficulty, isQuestionType, QUESTION_TYPE_CHOICES } from "@/lib/records/enums";
import { parentCategoryIds, toggleAllCollapse, visibleCategoryRows } from "./category-filter-tree";
import { type ComposerFilters, type FilterEdit, isFilterActive } from "./composer-filters";

export type FiltersCardProps = {
  filters: ComposerFilters;
  onEdit: (edit: FilterEdit) => void;
  categories: readonly Category[];
  /** Why the tree is not shown yet: still loading, or the load's error text. */
  categoriesNote?: string;
  collapsed: ReadonlySet<string>;
  onCollapsedChange: (next: ReadonlySet<string>) => void;
};

export function FiltersCard({
  filters,
  onEdit,
  categories,
  categoriesNote,
  collapsed,
  onCollapsedChange,
}: FiltersCardProps) {
  return (
    <section
      aria-labelledby="composer-filters"
      className="flex flex-col gap-3 rounded-lg border border-border p-4"
    >
      <h2 id="composer-filters" className="font-semibold">
        筛选
      </h2>
      <Input
        placeholder="搜索题干…"
        aria-label="搜索题干"
        value={filters.keyword}
        onChange={(event) => onEdit({ kind: "keyword", keyword: event.target.value })}
      />
      <Select
        aria-label="题型筛选"
        className="w-full"
        value={filters.type}
        onValueChange={(value) => onEdit({ kind: "type", type: isQuestionType(value) ? value : "all" })}
        options={[{ value: "all", label: "全部题型" }, ...QUESTION_TYPE_CHOICES]}
      />
      <Select
        aria-label="难度筛选"
        className="w-full"
        value={filters.difficulty}
        onValueChange={(value) =>
          onEdit({ kind: "difficulty", difficulty: isDifficulty(value) ? value : "all" })
        }
        options={[{ value: "all", label: "全部难度" }, ...DIFFICULTY_CHOICES]}
      />
      <CategoryTree
        categories={categories}
        note={categoriesNote}
        ticked={filters.categoryIds}
        collapsed={collapsed}
        onTick={(id, ticked) => onEdit({ kind: "category", id, ticked })}
        onCollapsedChange={onCollapsedChange}
      />
      {isFilterActive(filters) && (
        <Button variant="outline" size="sm" onClick={() => onEdit({ kind: "clear" })}>
          清除筛选
        </Button>
      )}
    </section>
  );
}

function CategoryTree({
  categories,
  note,
  ticked,
  collapsed,
  onTick,
  onCollapsedChange,
}: {
  categories: readonly Category[];
  note: string | undefined;
  ticked: readonly string[];
  collapsed: ReadonlySet<string>;
  onTick: (id: string, ticked: boolean) => void;
  onCollapsedChange: (next: ReadonlySet<string>) => void;
}) {
  const id = useId();
  const rows = useMemo(() => visibleCategoryRows(categories, collapsed), [categories, collapsed]);
  const hasParents = parentCategoryIds(categories).length > 0;
  const toggleAll = toggleAllCollapse(categories, collapsed);
  const toggleOne = (categoryId: string) => {
    const next = new Set(collapsed);
    if (!next.delete(categoryId)) next.add(categoryId);
    onCollapsedChange(next);
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2 text-sm">
        <div className="flex items-center gap-2">
          <h3 className="font-medium">分类</h3>
          {ticked.length > 0 && <span className="text-xs text-primary">已选 {ticked.length}</span>}
        </div>
        <div className="flex items-center gap-2">
          <span className="text-xs text-muted-foreground">含子类</span>
          {hasParents && (
            <Button
              variant="link"
              size="sm"
              className="h-auto px-0"
              onClick={() => onCollapsedChange(toggleAll.next)}
            >
              {toggleAll.label}
            </Button>
          )}
        </div>
      </div>
      {note !== undefined ? (
        <p className="text-sm text-muted-foreground">{note}</p>
      ) : categories.length === 0 ? (
        <p className="text-sm text-muted-foreground">暂无分类。</p>
      ) : (
        <ul className="flex max-h-72 flex-col gap-0.5 overflow-y-auto">
          {rows.map((row) => {
            const expanded = !collapsed.has(row.id);
            const boxId = `${id}-${row.id}`;
            return (
              <li
                key={row.id}
                className="flex items-center gap-1 text-sm"
                style={{ paddingLeft: row.indent }}
              >
                {row.hasChildren ? (
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    className="size-5"
                    aria-label={`${expanded ? "收起分类" : "展开分类"}：${row.name}`}
                    aria-expanded={expanded}
                    onClick={() => toggleOne(row.id)}
                  >
                    {expanded ? <ChevronDown aria-hidden /> : <ChevronRight aria-hidden />}
                  </Button>
                ) : (
                  <span aria-hidden className="size-5 shrink-0" />
                )}
                <Checkbox
                  id={boxId}
                  aria-label={`筛选分类：${row.name}`}
                  checked={ticked.includes(row.id)}
                  onCheckedChange={(checked) => onTick(row.id, checked === true)}
                />
                <label htmlFor={boxId} className="cursor-pointer truncate py-0.5 pl-1">
                  {row.name}
                </label>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
