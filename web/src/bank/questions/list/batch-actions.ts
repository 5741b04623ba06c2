// The batch actions on the selected rows. Archiving runs strictly one question after another, each
// written from the revision just read: a question a colleague changed in between is skipped and
// counted, never overwritten; the first other failure stops the run, saying how far it got.
import { errorText } from "@/lib/qapi/action";
import { isRevisionConflict } from "@/lib/qapi/error";
import type { QApi } from "@/lib/qapi/types";
import { questionToWrite } from "@/lib/records/question-write";

export const BATCH_ARCHIVE_FALLBACK = "批量归档失败";

/** The string ids of the rows; rows without one are skipped. */
export function selectedIds(rows: readonly { id?: unknown }[]): string[] {
  return rows.flatMap((row) => (typeof row.id === "string" && row.id !== "" ? [row.id] : []));
}

/** How far a batch got: written, asked for, and skipped because a colleague changed them meanwhile. */
export type BatchProgress = { changed: number; total: number; skipped: number };

/** "（已归档 2 / 3 题）", or with skipped ones "（已归档 1 / 3 题，2 题已被他人修改，未归档）". */
export function progressText({ changed, total, skipped }: BatchProgress, done = "已归档"): string {
  const skippedText = skipped > 0 ? `，${skipped} 题已被他人修改，未${done.replace(/^已/, "")}` : "";
  return `（${done} ${changed} / ${total} 题${skippedText}）`;
}

/** The failure's own text and the progress before it, e.g. "题目不存在（已归档 1 / 3 题）". */
export class BatchArchiveError extends Error {
  readonly archived: number;
  readonly total: number;
  readonly skipped: number;

  constructor(
    progress: BatchProgress,
    readonly cause: unknown,
    done = "已归档",
    fallback = BATCH_ARCHIVE_FALLBACK,
  ) {
    super(`${errorText(cause, fallback)}${progressText(progress, done)}`);
    this.name = "BatchArchiveError";
    this.archived = progress.changed;
    this.total = progress.total;
    this.skipped = progress.skipped;
  }
}

export const BATCH_RESTORE_FALLBACK = "取消归档失败";

/**
 * Reads each question and writes it back whole with the given status, from the revision read,
 * strictly one after another; a question not found is passed over, one changed meanwhile is skipped,
 * the first other failure stops the run.
 */
async function setStatus(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
  status: "archived" | "active",
): Promise<BatchProgress> {
  const progress: BatchProgress = { changed: 0, total: ids.length, skipped: 0 };
  for (const id of ids) {
    try {
      const question = await qApi.getQuestion({ id });
      if (!question) continue;
      const operation = status === "archived" ? ("archive" as const) : ("edit" as const);
      const write = { ...questionToWrite(question), status, operation };
      await qApi.updateQuestion(
        question.revision === undefined ? write : { ...write, baseRevision: question.revision },
      );
      progress.changed += 1;
    } catch (error) {
      if (isRevisionConflict(error)) {
        progress.skipped += 1;
        continue;
      }
      if (status === "archived") throw new BatchArchiveError(progress, error);
      throw new BatchArchiveError(progress, error, "已取消归档", BATCH_RESTORE_FALLBACK);
    }
  }
  return progress;
}

/** Archives the questions: each is written back whole with the status "archived". */
export function archiveQuestions(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
): Promise<BatchProgress> {
  return setStatus(qApi, ids, "archived");
}

/** Brings archived questions back: each is written back whole with the status "active". */
export function restoreQuestions(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
): Promise<BatchProgress> {
  return setStatus(qApi, ids, "active");
}

/** The success toast of a batch: the plain text, or with the progress when some were skipped. */
export function batchSuccessText(text: string, progress: BatchProgress, done = "已归档"): string {
  return progress.skipped > 0 ? `${text}${progressText(progress, done)}` : text;
}
