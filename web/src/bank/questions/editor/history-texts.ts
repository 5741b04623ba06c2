// The texts of the editor's "历史版本" panel: one line per kept version, and the restore question.
import type { QuestionOperation, QuestionRevisionEntry } from "@/lib/records";

export const OPERATION_LABELS: Record<QuestionOperation, string> = {
  edit: "编辑",
  archive: "归档",
  ai_apply: "AI 应用",
  ai_undo: "AI 撤销",
  restore: "恢复",
  import: "导入",
};

/** "2026-12-18 09:05" in local time; the stored text as it is when it is not a date. */
export function revisionTime(iso: string): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return iso;
  const two = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** "版本 3 · 王老师 · 编辑": the version, who wrote it (or "未知用户") and what the write was. */
export function revisionTitle(entry: QuestionRevisionEntry): string {
  const who = entry.updatedBy?.name?.trim() || "未知用户";
  const what = OPERATION_LABELS[entry.operation] ?? entry.operation;
  return `版本 ${entry.revision} · ${who} · ${what}`;
}

export const RESTORE_QUESTION = "恢复后会保存为一个新版本；编辑器里尚未保存的修改将被替换。";
