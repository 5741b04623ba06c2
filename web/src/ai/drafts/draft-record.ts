// A run's drafts and the review state kept beside them: edits, the excluded ids, save marks, and the
// category and difficulty chosen for the whole run. Plain functions over the transcript's run record.
import type { DraftQuestion, SkillDraft } from "@varnel/protocol";

export type SaveMark = { status: "saved" | "failed"; message?: string };

export type DraftReview = {
  drafts: SkillDraft[];
  edits: Record<string, DraftQuestion>;
  excluded: string[];
  saved: Record<string, SaveMark>;
  categoryId: string;
  difficulty: string;
};

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The review state of a run, with the defaults for whatever it does not hold. */
export function reviewOf(run: Record<string, unknown>): DraftReview {
  return {
    drafts: Array.isArray(run.drafts) ? (run.drafts as SkillDraft[]) : [],
    edits: isRecord(run.edits) ? (run.edits as Record<string, DraftQuestion>) : {},
    excluded: Array.isArray(run.excluded)
      ? run.excluded.filter((id): id is string => typeof id === "string")
      : [],
    saved: isRecord(run.saved) ? (run.saved as Record<string, SaveMark>) : {},
    categoryId: typeof run.categoryId === "string" ? run.categoryId : "none",
    difficulty: typeof run.difficulty === "string" ? run.difficulty : "none",
  };
}

/** The question a draft saves as: its edit when one exists. */
export function currentQuestion(review: DraftReview, draft: SkillDraft): DraftQuestion {
  return review.edits[draft.id] ?? draft.question;
}

export function hasErrorIssue(draft: SkillDraft): boolean {
  return Array.isArray(draft.issues) && draft.issues.some((issue) => issue.severity === "error");
}

export function isSelected(review: DraftReview, draftId: string): boolean {
  return !review.excluded.includes(draftId);
}

/** Selected drafts not saved yet, in the run's order: what the save writes. */
export function saveCandidates(review: DraftReview): SkillDraft[] {
  return review.drafts.filter(
    (draft) => isSelected(review, draft.id) && review.saved[draft.id]?.status !== "saved",
  );
}

export type DraftCounts = {
  total: number;
  selected: number;
  needsFix: number;
  saved: number;
  failed: number;
};

export function draftCounts(review: DraftReview): DraftCounts {
  const marks = Object.values(review.saved);
  return {
    total: review.drafts.length,
    selected: review.drafts.filter((draft) => isSelected(review, draft.id)).length,
    needsFix: review.drafts.filter(hasErrorIssue).length,
    saved: marks.filter((mark) => mark.status === "saved").length,
    failed: marks.filter((mark) => mark.status === "failed").length,
  };
}

/** The review actions; each answers the changed fields to merge into the run. */
export const draftActions = {
  toggle: (review: DraftReview, draftId: string): Partial<DraftReview> => ({
    excluded: isSelected(review, draftId)
      ? [...review.excluded, draftId]
      : review.excluded.filter((id) => id !== draftId),
  }),
  selectAll: (): Partial<DraftReview> => ({ excluded: [] }),
  selectNone: (review: DraftReview): Partial<DraftReview> => ({
    excluded: review.drafts.map((draft) => draft.id),
  }),
  selectUsable: (review: DraftReview): Partial<DraftReview> => ({
    excluded: review.drafts.filter(hasErrorIssue).map((draft) => draft.id),
  }),
  edit: (review: DraftReview, draftId: string, question: DraftQuestion): Partial<DraftReview> => ({
    edits: { ...review.edits, [draftId]: question },
  }),
};

/** A run the chat's pending bar offers to save: its selected drafts not saved yet. */
export type DraftSaveRow = {
  runId: string;
  /** The run's document name, else its capability. */
  name: string;
  count: number;
  failed: number;
  noCategory: boolean;
  saving: boolean;
};

type RunLike = { kind: string; id: string; state?: unknown; documentName?: unknown; capabilityId?: unknown };

/** Every run that is not running and has selected drafts not saved yet, in transcript order. */
export function draftSaveRows(transcript: readonly RunLike[]): DraftSaveRow[] {
  return transcript.flatMap((item) => {
    if (item.kind !== "skill" || item.state === "running") return [];
    const review = reviewOf(item as Record<string, unknown>);
    const count = saveCandidates(review).length;
    if (count === 0) return [];
    const name = typeof item.documentName === "string" && item.documentName !== "" ? item.documentName : "";
    return [
      {
        runId: item.id,
        name: name || String(item.capabilityId ?? ""),
        count,
        failed: Object.values(review.saved).filter((mark) => mark.status === "failed").length,
        noCategory: review.categoryId === "none",
        saving: (item as Record<string, unknown>).saving === true,
      },
    ];
  });
}
