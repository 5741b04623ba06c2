// A run's drafts against the bank: each draft's search body, and which drafts to leave unselected by
// default because the bank already holds them. The default is applied once per draft, so a draft the
// user selects again stays selected.
import type { SkillDraft } from "@varnel/protocol";
import type { SimilarQuestion, SimilarRequest } from "@/lib/qapi/similarity";
import { hasStemText, isHighlySimilar, similarityBody } from "@/lib/similarity/similarity-marks";
import { draftToQuestion } from "./draft-question";
import type { DraftReview } from "./draft-record";

/** The run record's key for the drafts whose default has been applied. */
export const DUPLICATE_DEFAULTS_KEY = "duplicateDefaults";

export function draftSearchBodies(review: Pick<DraftReview, "drafts" | "edits">): (SimilarRequest | null)[] {
  return review.drafts.map((draft: SkillDraft) => {
    const { question } = draftToQuestion(review.edits[draft.id] ?? draft.question);
    return hasStemText(question.title) ? similarityBody(question) : null;
  });
}

/** The closest match to show beside each draft: none for a draft already saved (it would find itself). */
export function draftMatch(
  review: Pick<DraftReview, "drafts" | "saved">,
  matches: readonly (SimilarQuestion | null)[] | undefined,
  draftId: string,
): SimilarQuestion | null {
  if (review.saved[draftId]?.status === "saved") return null;
  const index = review.drafts.findIndex((draft) => draft.id === draftId);
  return index < 0 ? null : (matches?.[index] ?? null);
}

/**
 * The change of the run that leaves out, once, each unsaved draft the bank holds at or above the
 * line; null when there is nothing new to leave out.
 */
export function duplicateDefaults(
  review: DraftReview,
  matches: readonly (SimilarQuestion | null)[],
  applied: readonly string[],
): { excluded: string[]; [DUPLICATE_DEFAULTS_KEY]: string[] } | null {
  const fresh = review.drafts
    .filter((draft) => !applied.includes(draft.id))
    .filter((draft) => {
      const match = draftMatch(review, matches, draft.id);
      return match !== null && isHighlySimilar(match.similarity);
    })
    .map((draft) => draft.id);
  if (fresh.length === 0) return null;
  return {
    excluded: [...new Set([...review.excluded, ...fresh])],
    [DUPLICATE_DEFAULTS_KEY]: [...applied, ...fresh],
  };
}

/** The drafts whose default was applied, as the run record holds them. */
export function appliedDefaults(run: Record<string, unknown>): string[] {
  const value = run[DUPLICATE_DEFAULTS_KEY];
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : [];
}
