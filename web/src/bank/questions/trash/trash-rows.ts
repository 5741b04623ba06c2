// The rows of "回收站": each deleted question as the table shows it.
import type { DeletedQuestion } from "@/lib/records";
import { revisionTime } from "../editor/history-texts";

export type TrashRow = { id: string; title: string; deletedAt: string; deletedBy: string };

/** The stem line (or "（无题干）"), when, and by whom (or "未知用户"). */
export function trashRow(question: DeletedQuestion): TrashRow {
  const title = question.title.trim();
  return {
    id: question.id,
    title: title === "" ? "（无题干）" : title,
    deletedAt: revisionTime(question.deletedAt),
    deletedBy: question.deletedBy?.name?.trim() || "未知用户",
  };
}

/** Said on the screen: an undelete brings the question back, not its places in papers. */
export const UNDELETE_NOTE = "恢复后题目回到题库，保留原来的编号和内容，但不会回到原来所在的试卷。";
