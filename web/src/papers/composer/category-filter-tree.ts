// The composer's category tree: the rows in tree order, which are hidden under a collapsed parent, and
// the one button that collapses or expands every parent.
import type { Category } from "@/lib/records";
import { flattenCategoryTree } from "@/lib/records/category-tree";

export type CategoryFilterRow = {
  id: string;
  name: string;
  depth: number;
  hasChildren: boolean;
  /** Left padding in pixels: 12 per level plus 4. */
  indent: number;
};

/** The rows shown: the tree in `flattenCategoryTree` order, without those below a collapsed parent. */
export function visibleCategoryRows(
  categories: readonly Category[],
  collapsed: ReadonlySet<string>,
): CategoryFilterRow[] {
  const flat = flattenCategoryTree(categories);
  const rows: CategoryFilterRow[] = [];
  // blocked[d]: the row last seen at depth d hides its descendants (it or an ancestor is collapsed).
  const blocked: boolean[] = [];
  flat.forEach((row, index) => {
    const hasChildren = (flat[index + 1]?.depth ?? -1) > row.depth;
    const hidden = row.depth > 0 && (blocked[row.depth - 1] ?? false);
    blocked[row.depth] = hidden || (hasChildren && collapsed.has(row.id));
    if (!hidden)
      rows.push({ id: row.id, name: row.name, depth: row.depth, hasChildren, indent: row.depth * 12 + 4 });
  });
  return rows;
}

/** The ids of every category that has children. */
export function parentCategoryIds(categories: readonly Category[]): string[] {
  const ids = new Set(categories.map((c) => c.id));
  const parents = new Set<string>();
  for (const c of categories) if (c.parentId !== null && ids.has(c.parentId)) parents.add(c.parentId);
  return [...parents];
}

/** "展开全部" while any parent is collapsed (it expands them all), else "收起全部" (it collapses them all). */
export function toggleAllCollapse(
  categories: readonly Category[],
  collapsed: ReadonlySet<string>,
): { label: "展开全部" | "收起全部"; next: ReadonlySet<string> } {
  const parents = parentCategoryIds(categories);
  return parents.some((id) => collapsed.has(id))
    ? { label: "展开全部", next: new Set() }
    : { label: "收起全部", next: new Set(parents) };
}
