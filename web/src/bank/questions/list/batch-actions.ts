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
  ) {
    super(`${errorText(cause, BATCH_ARCHIVE_FALLBACK)}（已归档 ${archived} / ${total} 题）`);
    this.name = "BatchArchiveError";
  }
}

/** Reads each question and writes it back whole with the status "archived"; a question not found is skipped. */
export async function archiveQuestions(
  qApi: Pick<QApi, "getQuestion" | "updateQuestion">,
  ids: readonly string[],
): Promise<number> {
  let archived = 0;
  for (const id of ids) {
    try {
      const question = await qApi.getQuestion({ id });
      if (!question) continue;
      await qApi.updateQuestion({ ...questionToWrite(question), status: "archived" });
      archived += 1;
    } catch (error) {
      throw new BatchArchiveError(archived, ids.length, error);
    }
  }
  return archived;
}
