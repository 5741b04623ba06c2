// Reorders and cross-section moves, planned from the order on screen; null means nothing to send.
export type Direction = "up" | "down";

/** The whole list with `id` swapped with its neighbour, or null past either end or for an unknown id. */
export function moveInList(ids: readonly string[], id: string, direction: Direction): string[] | null {
  const from = ids.indexOf(id);
  const to = direction === "up" ? from - 1 : from + 1;
  if (from < 0 || to < 0 || to >= ids.length) return null;
  const next = [...ids];
  next[from] = ids[to] as string;
  next[to] = id;
  return next;
}

/** The section just before or after `sectionId` in paper order, or null when there is none. */
export function neighbourSection(
  sectionIds: readonly string[],
  sectionId: string,
  direction: Direction,
): string | null {
  const at = sectionIds.indexOf(sectionId);
  if (at < 0) return null;
  return sectionIds[direction === "up" ? at - 1 : at + 1] ?? null;
}
