// The 查重 screen's logic: the threshold the slider gives, the report's read, what a group shows side
// by side, and which questions a "keep one" archives.
import { keepPreviousData, queryOptions } from "@tanstack/react-query";
import type { DuplicateGroup, DuplicateGroupsAnswer, DuplicateGroupsRequest } from "@/lib/qapi/similarity";
import type { QApi } from "@/lib/qapi/types";
import { type DiffRun, diffTexts } from "@/lib/similarity/text-diff";

export const DEFAULT_THRESHOLD = 0.9;
export const MIN_THRESHOLD = 0.6;
export const GROUPS_PER_PAGE = 10;
/** How often a report still being made is asked for again. */
const POLL_MS = 1000;

export const duplicateGroupKeys = {
  all: () => ["duplicate-groups"] as const,
  page: (request: DuplicateGroupsRequest) =>
    [
      "duplicate-groups",
      request.threshold,
      request.categoryId ?? "",
      request.page,
      request.pageSize,
    ] as const,
};

/** A slider position (whole percent) as the request's threshold, kept inside what the screen offers. */
export function thresholdOf(percent: number): number {
  if (!Number.isFinite(percent)) return DEFAULT_THRESHOLD;
  const clamped = Math.min(100, Math.max(MIN_THRESHOLD * 100, Math.round(percent)));
  return clamped / 100;
}

export function groupsRequest(threshold: number, categoryId: string, page: number): DuplicateGroupsRequest {
  return {
    threshold,
    ...(categoryId === "" ? {} : { categoryId }),
    page,
    pageSize: GROUPS_PER_PAGE,
  };
}

/** The report, asked for again while the server is still making it. */
export function duplicateGroupsQuery(qApi: QApi, request: DuplicateGroupsRequest) {
  return queryOptions({
    queryKey: duplicateGroupKeys.page(request),
    queryFn: () => qApi.findDuplicateGroups(request),
    refetchInterval: (query) => (query.state.data?.state === "running" ? POLL_MS : false),
    placeholderData: keepPreviousData,
  });
}

export function progressText(answer: Extract<DuplicateGroupsAnswer, { state: "running" }>): string {
  return answer.progress === null ? "正在分析题库…" : `正在分析题库… ${Math.floor(answer.progress * 100)}%`;
}

/** The member kept: the one chosen, else the first (the server lists the group's best-connected first). */
export function keptMember(group: DuplicateGroup, chosen: string | undefined): string {
  const ids = group.questions.map((question) => question.id);
  return chosen !== undefined && ids.includes(chosen) ? chosen : (ids[0] ?? "");
}

/** The members a "keep one" archives: every other member of the group. */
export function archivedMembers(group: DuplicateGroup, kept: string): string[] {
  return group.questions.map((question) => question.id).filter((id) => id !== kept);
}

/**
 * Each member's text in runs for the side-by-side view: the others marked where they differ from the
 * kept one, the kept one where it differs from the first other. A member without text has no runs.
 */
export function memberRuns(
  texts: ReadonlyMap<string, string>,
  kept: string,
  ids: readonly string[],
): Map<string, DiffRun[]> {
  const keptText = texts.get(kept);
  const runs = new Map<string, DiffRun[]>();
  if (keptText === undefined) return runs;
  for (const id of ids) {
    const text = texts.get(id);
    if (id === kept || text === undefined) continue;
    const diff = diffTexts(keptText, text);
    runs.set(id, diff.right);
    if (!runs.has(kept)) runs.set(kept, diff.left);
  }
  return runs;
}
