// The tag section's rows: filtered by the search, grouped by kind, and what a rename will do.
import type { TagKind, TagUsage } from "@/lib/records";

export type TagGroup = { kind: TagKind; rows: TagUsage[] };

/**
 * Rows whose value holds the trimmed, lower-cased search. Groups keep the order their kind first
 * occurs in the whole list, so they do not change places while the user types.
 */
export function tagGroups(tags: readonly TagUsage[], search: string): TagGroup[] {
  const needle = search.trim().toLowerCase();
  const groups = new Map<TagKind, TagUsage[]>();
  for (const tag of tags) {
    const rows = groups.get(tag.kind) ?? [];
    groups.set(tag.kind, rows);
    if (needle === "" || tag.value.toLowerCase().includes(needle)) rows.push(tag);
  }
  return Array.from(groups, ([kind, rows]) => ({ kind, rows })).filter((group) => group.rows.length > 0);
}

export type RenameDecision =
  { action: "close" } | { action: "rename"; to: string } | { action: "merge"; to: string; into: TagUsage };

/** Nothing to send for an empty or unchanged value; a merge when the kind already has the new value. */
export function renameDecision(tag: TagUsage, input: string, tags: readonly TagUsage[]): RenameDecision {
  const to = input.trim();
  if (to === "" || to === tag.value) return { action: "close" };
  const into = tags.find((other) => other.kind === tag.kind && other.value === to);
  return into ? { action: "merge", to, into } : { action: "rename", to };
}

/** The question asked before a rename or merge rewrites questions, naming how many. */
export function renameQuestion(tag: TagUsage, decision: RenameDecision): string | null {
  if (decision.action === "rename") {
    return `将改写使用「${tag.value}」的 ${tag.count} 道题，标签改为「${decision.to}」。确定吗？`;
  }
  if (decision.action === "merge") {
    return `将改写使用「${tag.value}」的 ${tag.count} 道题，把标签合并到「${decision.to}」（已有 ${decision.into.count} 道题）。确定吗？`;
  }
  return null;
}

/** Rows are told apart by kind and value. */
export function tagKey(tag: Pick<TagUsage, "kind" | "value">): string {
  return `${tag.kind}\u0000${tag.value}`;
}
