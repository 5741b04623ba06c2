// The batch actions on the selected rows. Archiving runs strictly one question after another and
// stops at the first failure, saying how many were archived before it.
import { errorText } from "@/lib/qapi/action";
import type { QApi } from "@/lib/qapi/types";
import { questionToWrite } from "@/lib/records/question-write";

export const BATCH_ARCHIVE_FALLBACK = "批量归档失败";

/** The string ids of the rows; rows without one are skipped. */
export function selectedIds(rows: readonly { id?: unknown }[]): string[] {
  return rows.flatMap((row) => (typeof row.id === "string" && row.id !== "" ? [row.id] : []));
}

/** The failure's own text and the progress before it, e.g. "题目不存在（已归档 1 / 3 题）". */
export class BatchArchiveError extends Error {
  constructor(
    readonly archived: number,
    readonly total: number,
    readonly cause: unknown,
    done = "已归档",
    fallback = BATCH_ARCHIVE_FALLBACK,
  ) {
    super(`${errorText(cause, fallback)}（${done} ${archived} / ${total} 题）`);
    this.name = "BatchArchiveError";
  }
}

export const BATCH_RESTORE_FALLBACK = "取消归档失败";

/**
 * Reads each question and writes it back whole with the given status, strictly one after another;
 * a question not found is skipped, the first failure stops the run.
 */
async function setStatus(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
  status: "archived" | "active",
): Promise<number> {
  let changed = 0;
  for (const id of ids) {
    try {
      const question = await qApi.getQuestion({ id });
      if (!question) continue;
      await qApi.updateQuestion({ ...questionToWrite(question), status });
      changed += 1;
    } catch (error) {
      if (status === "archived") throw new BatchArchiveError(changed, ids.length, error);
      throw new BatchArchiveError(changed, ids.length, error, "已取消归档", BATCH_RESTORE_FALLBACK);
    }
  }
  return changed;
}

/** Archives the questions: each is written back whole with the status "archived". */
export function archiveQuestions(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
): Promise<number> {
  return setStatus(qApi, ids, "archived");
}

/** Brings archived questions back: each is written back whole with the status "active". */
export function restoreQuestions(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
): Promise<number> {
  return setStatus(qApi, ids, "active");
}
