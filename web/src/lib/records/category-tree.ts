// The order and labels in which every category picker lists the category forest.
import type { Category, CategoryTreeRow } from "./records";

const collator = new Intl.Collator("zh-CN");

function bySortOrderThenName(a: Category, b: Category): number {
  const order = (a.sortOrder ?? 0) - (b.sortOrder ?? 0);
  return order !== 0 ? order : collator.compare(a.name ?? "", b.name ?? "");
}

/** Depth-first pre-order from the sorted roots; members of a parent cycle follow as extra roots. */
export function flattenCategoryTree(categories: readonly Category[]): CategoryTreeRow[] {
  const ids = new Set(categories.map((c) => c.id));
  const parentOf = (c: Category): string | null =>
    c.parentId !== null && c.parentId !== undefined && ids.has(c.parentId) ? c.parentId : null;

  const children = new Map<string, Category[]>();
  const roots: Category[] = [];
  for (const category of categories) {
    const parent = parentOf(category);
    if (parent === null) {
      roots.push(category);
    } else {
      const siblings = children.get(parent);
      if (siblings) siblings.push(category);
      else children.set(parent, [category]);
    }
  }
  roots.sort(bySortOrderThenName);
  for (const siblings of children.values()) siblings.sort(bySortOrderThenName);

  const rows: CategoryTreeRow[] = [];
  const visited = new Set<string>();
  const walk = (start: Category): void => {
    const stack: { category: Category; depth: number }[] = [{ category: start, depth: 0 }];
    while (stack.length > 0) {
      const next = stack.pop();
      if (!next || visited.has(next.category.id)) continue;
      const { category, depth } = next;
      visited.add(category.id);
      rows.push({ id: category.id, name: category.name, parentId: parentOf(category), depth });
      const kids = children.get(category.id) ?? [];
      for (let i = kids.length - 1; i >= 0; i--) {
        const kid = kids[i];
        if (kid) stack.push({ category: kid, depth: depth + 1 });
      }
    }
  };
  for (const root of roots) walk(root);
  for (const category of categories) if (!visited.has(category.id)) walk(category);
  return rows;
}

/** Two no-break spaces per level, "└ " below the roots, then the name. */
export function categoryOptionLabel(row: Pick<CategoryTreeRow, "depth" | "name">): string {
  return `${"\u00a0\u00a0".repeat(row.depth)}${row.depth > 0 ? "└ " : ""}${row.name}`;
}
