// The category forest in picker order, each row named by its path from the root ("数学 / 函数").
import type { Category } from "@/lib/records";
import { flattenCategoryTree } from "@/lib/records";

export type CategoryPath = { id: string; path: string; depth: number };

export const PATH_SEPARATOR = " / ";

export function categoryPaths(categories: readonly Category[]): CategoryPath[] {
  const rows = flattenCategoryTree(categories);
  const pathOf = new Map<string, string>();
  return rows.map((row) => {
    const parent = row.parentId === null ? undefined : pathOf.get(row.parentId);
    const path = parent === undefined ? row.name : `${parent}${PATH_SEPARATOR}${row.name}`;
    pathOf.set(row.id, path);
    return { id: row.id, path, depth: row.depth };
  });
}
