import { describe, expect, it } from "vitest";
import type { QuestionRevisionEntry } from "@/lib/records";
import { revisionTime, revisionTitle } from "./history-texts";

const entry = (extra: Partial<QuestionRevisionEntry>): QuestionRevisionEntry => ({
  revision: 3,
  updatedAt: "2026-12-18T09:05:00",
  updatedBy: { id: "u1", name: "王老师" },
  operation: "edit",
  ...extra,
});

describe("history texts", () => {
  it.each<[Partial<QuestionRevisionEntry>, string]>([
    [{}, "版本 3 · 王老师 · 编辑"],
    [{ operation: "ai_undo", revision: 12 }, "版本 12 · 王老师 · AI 撤销"],
    [{ updatedBy: null, operation: "restore" }, "版本 3 · 未知用户 · 恢复"],
    [{ updatedBy: { id: "u2", name: "  " }, operation: "import" }, "版本 3 · 未知用户 · 导入"],
  ])("titles %j", (extra, expected) => expect(revisionTitle(entry(extra))).toBe(expected));

  it.each([
    ["2026-12-18T09:05:00", "2026-12-18 09:05"],
    ["not a date", "not a date"],
  ])("shows the time of %s", (iso, expected) => expect(revisionTime(iso)).toBe(expected));
});
