// The sidebar's navigation groups, which entry is current for a path, and the breadcrumbs.
import type { NavEntry, NavGroup } from "@/lib/frame-parts";

export type { NavEntry, NavEntryAction, NavGroup } from "@/lib/frame-parts";

/** The part of an address before "?" (links may carry a query string). */
export function routeOf(address: string): string {
  const at = address.indexOf("?");
  return at < 0 ? address : address.slice(0, at);
}

export function isBelow(path: string, address: string): boolean {
  return path.startsWith(`${address}/`);
}

/** An address is current when the path equals it or lies below it. */
export function isAddressCurrent(address: string, path: string): boolean {
  const route = routeOf(address);
  return path === route || isBelow(path, route);
}

export function isEntryCurrent(entry: NavEntry, path: string): boolean {
  if (entry.alsoCurrent?.(path)) return true;
  if (!isAddressCurrent(entry.to, path)) return false;
  return !(entry.excludes ?? []).some((excluded) => isAddressCurrent(excluded, path));
}

/** Entries that appear only in breadcrumbs. */
export const BREADCRUMB_ONLY: readonly NavEntry[] = [
  { title: "概览", to: "/dashboard" },
  { title: "项目", to: "/q/projects" },
  { title: "设置", to: "/settings" },
];

export type Breadcrumb = { title: string; to?: string };

const SUB_PAGE_WORDS: Record<string, string> = {
  new: "新增",
  create: "新增",
  fast: "快速解析",
  edit: "编辑",
};

export function subPageWord(segment: string): string {
  return SUB_PAGE_WORDS[segment] ?? "详情";
}

function flatten(entries: readonly NavEntry[]): NavEntry[] {
  return entries.flatMap((entry) => [entry, ...flatten(entry.children ?? [])]);
}

/**
 * The group and entry with the longest current address; below that entry's address, the entry
 * links back and the page title (or a word for the first segment after it) follows.
 */
export function breadcrumbsFor(
  path: string,
  groups: readonly NavGroup[],
  pageTitle: string | null,
  breadcrumbOnly: readonly NavEntry[] = BREADCRUMB_ONLY,
): Breadcrumb[] {
  let best: { group: NavGroup; entry: NavEntry } | null = null;
  for (const group of groups) {
    for (const entry of flatten(group.entries)) {
      if (!isEntryCurrent(entry, path)) continue;
      if (!best || routeOf(entry.to).length > routeOf(best.entry.to).length) best = { group, entry };
    }
  }
  if (!best) {
    const only = breadcrumbOnly.find((entry) => isEntryCurrent(entry, path));
    return only ? [{ title: only.title }] : [];
  }
  const address = routeOf(best.entry.to);
  if (!isBelow(path, address)) return [{ title: best.group.label }, { title: best.entry.title }];
  const segment = path.slice(address.length + 1).split("/")[0] ?? "";
  return [
    { title: best.group.label },
    { title: best.entry.title, to: best.entry.to },
    { title: pageTitle ?? subPageWord(segment) },
  ];
}
