// The category table's rows: the tree in sibling order, what each row may move, and the parent choices.
import type { CategoryOrder } from "@/lib/qapi/types";
import type { Category, CategoryTreeRow } from "@/lib/records";
import { flattenCategoryTree } from "@/lib/records/category-tree";

export type CategoryRow = {
  category: Category;
  /** 1-based position in the whole tree, also under a collapsed parent. */
  number: number;
  level: number;
  hasChildren: boolean;
  /** The list this row belongs to, in shown order. */
  siblings: readonly CategoryOrder[];
};

/**
 * Depth-first pre-order from the roots, each sibling list by `sortOrder` (ties keep the server's
 * order). A category whose parent is not listed is a root; members of a parent loop are reached
 * from no root and left out. Rows below a collapsed category are skipped but keep their numbers.
 */
export function categoryRows(categories: readonly Category[], collapsed: ReadonlySet<string>): CategoryRow[] {
  const ids = new Set(categories.map((c) => c.id));
  const children = new Map<string | null, Category[]>();
  for (const category of categories) {
    const parent = category.parentId !== null && ids.has(category.parentId) ? category.parentId : null;
    const list = children.get(parent);
    if (list) list.push(category);
    else children.set(parent, [category]);
  }
  // Array.prototype.sort is stable, so equal sort orders keep the list order.
  for (const list of children.values()) list.sort((a, b) => a.sortOrder - b.sortOrder);

  const rows: CategoryRow[] = [];
  let number = 0;
  const walk = (list: readonly Category[], level: number, hidden: boolean): void => {
    const siblings = list.map((c) => ({ id: c.id, sortOrder: c.sortOrder }));
    for (const category of list) {
      number += 1;
      const kids = children.get(category.id) ?? [];
      if (!hidden) rows.push({ category, number, level, hasChildren: kids.length > 0, siblings });
      walk(kids, level + 1, hidden || collapsed.has(category.id));
    }
  };
  walk(children.get(null) ?? [], 0, false);
  return rows;
}

/**
 * Swaps the category with its neighbour and numbers the whole sibling list from 0 in its new
 * order: the request the server takes. Null at either end.
 */
export function moveCategory(
  siblings: readonly CategoryOrder[],
  id: string,
  direction: "up" | "down",
): CategoryOrder[] | null {
  const at = siblings.findIndex((s) => s.id === id);
  const to = direction === "up" ? at - 1 : at + 1;
  if (at < 0 || to < 0 || to >= siblings.length) return null;
  const order = siblings.map((s) => s.id);
  [order[at], order[to]] = [order[to] as string, order[at] as string];
  return order.map((sibling, sortOrder) => ({ id: sibling, sortOrder }));
}

/** The tree in picker order without the category being edited and everything below it. */
export function parentChoices(categories: readonly Category[], editingId: string | null): CategoryTreeRow[] {
  const rows = flattenCategoryTree(categories);
  if (editingId === null) return rows;
  const parentOf = new Map(categories.map((c) => [c.id, c.parentId]));
  const below = (id: string): boolean => {
    const seen = new Set<string>();
    for (let at: string | null | undefined = id; at != null && !seen.has(at); at = parentOf.get(at)) {
      if (at === editingId) return true;
      seen.add(at);
    }
    return false;
  };
  return rows.filter((row) => !below(row.id));
}

const DESCRIPTION_CELL_CHARS = 30;

/** The description as the table shows it: "-" when empty, cut to 30 characters with "...". */
export function descriptionCell(description: string | undefined): string {
  const chars = Array.from(description ?? "");
  if (chars.length === 0) return "-";
  return chars.length > DESCRIPTION_CELL_CHARS
    ? `${chars.slice(0, DESCRIPTION_CELL_CHARS).join("")}...`
    : chars.join("");
}
