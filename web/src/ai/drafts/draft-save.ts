// Saving a run's chosen drafts as new bank questions: which drafts and with which bodies (the plan), then
// one create after the other with progress, and the report the chat shows when it is done.
import type { SkillDraft } from "@varnel/protocol";
import type { QuestionWriteInput } from "@/lib/records";
import { ORDER_RULE_DRAFTS_BANNER } from "../transcript/order-rule";
import type { SkillRunItem } from "../transcript/transcript";
import { draftToQuestion } from "./draft-question";
import { currentQuestion, type DraftReview, reviewOf, type SaveMark, saveCandidates } from "./draft-record";

export type PlannedSave =
  { draftId: string; ok: true; body: QuestionWriteInput } | { draftId: string; ok: false; message: string };

const chosen = (value: string): string | null => (value === "none" ? null : value);

/** The selected drafts not yet saved, in order, each converted with the run's category and difficulty. */
export function planDraftSave(review: DraftReview): PlannedSave[] {
  return saveCandidates(review).map((draft: SkillDraft): PlannedSave => {
    const converted = draftToQuestion(
      currentQuestion(review, draft),
      chosen(review.categoryId),
      chosen(review.difficulty),
    );
    const first = converted.issues[0];
    return first
      ? { draftId: draft.id, ok: false, message: first.message }
      : { draftId: draft.id, ok: true, body: converted.question };
  });
}

export type SaveProgress = { done: number; total: number };

export type DraftSaveResult = { saved: Record<string, SaveMark>; savedCount: number; failedCount: number };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Runs the plan one create at a time; a failure marks its draft and the save goes on with the next. */
export async function runDraftSave(
  review: DraftReview,
  createQuestion: (question: QuestionWriteInput) => Promise<unknown>,
  onProgress?: (progress: SaveProgress, saved: Record<string, SaveMark>) => void,
): Promise<DraftSaveResult> {
  const plan = planDraftSave(review);
  const saved: Record<string, SaveMark> = { ...review.saved };
  let savedCount = 0;
  let failedCount = 0;
  for (const [index, step] of plan.entries()) {
    let mark: SaveMark;
    if (!step.ok) mark = { status: "failed", message: step.message };
    else {
      try {
        await createQuestion(step.body);
        mark = { status: "saved" };
      } catch (error) {
        mark = { status: "failed", message: messageOf(error) };
      }
    }
    saved[step.draftId] = mark;
    if (mark.status === "saved") savedCount += 1;
    else failedCount += 1;
    onProgress?.({ done: index + 1, total: plan.length }, { ...saved });
  }
  return { saved, savedCount, failedCount };
}

/** The banner after a save. */
export function saveReport(result: DraftSaveResult, categoryId: string): string {
  const noCategory = categoryId === "none";
  if (result.failedCount > 0) {
    return (
      `已保存 ${result.savedCount} 题，${result.failedCount} 题失败。失败的题目仍保留在下方，可修正后再次保存。` +
      (noCategory ? "（未指定分类，均存为「未分类」）" : "")
    );
  }
  const note = noCategory ? "未指定分类，可在题目里逐个调整。" : "";
  return `已保存 ${result.savedCount} 题到题库。${note}`;
}

/** What a run's save needs from where it was pressed (the run card or the chat's pending bar). */
export type RunSaveAccess = {
  createQuestion: (question: QuestionWriteInput) => Promise<unknown>;
  /** The run as it is now. */
  current: () => SkillRunItem;
  /** Merges the fields into the run and answers the changed run. */
  change: (fields: Record<string, unknown>) => SkillRunItem;
  /** The chat's banner; an empty text hides it. */
  banner: (text: string) => void;
  /** Keeps the run's drafts on this machine after the save. */
  store?: (run: SkillRunItem) => void;
};

/** Saves the run's selected, unsaved drafts with progress; held back while a new category waits. */
export async function saveRunDrafts(access: RunSaveAccess, blocked: boolean): Promise<void> {
  if (blocked) {
    access.banner(ORDER_RULE_DRAFTS_BANNER);
    return;
  }
  const review = reviewOf(access.current());
  const total = saveCandidates(review).length;
  if (total === 0) return;
  access.change({ saving: true, saveProgress: { done: 0, total } });
  // An empty text hides the banner, so an older outcome does not stand beside this save.
  access.banner("");
  const result = await runDraftSave(reviewOf(access.current()), access.createQuestion, (step, saved) =>
    access.change({ saved, saveProgress: step }),
  );
  const done = access.change({ saved: result.saved, saving: false, saveProgress: undefined });
  access.banner(saveReport(result, review.categoryId));
  access.store?.(done);
}
