import { expect, it } from "vitest";
import type { DeletedQuestion } from "@/lib/records";
import { trashRow } from "./trash-rows";

it.each<[Partial<DeletedQuestion>, object]>([
  [{}, { id: "q1", title: "已知集合 A", deletedAt: "2026-12-18 09:05", deletedBy: "王老师" }],
  [
    { title: "  ", deletedBy: null },
    { title: "（无题干）", deletedBy: "未知用户" },
  ],
  [{ deletedAt: "bad" }, { deletedAt: "bad" }],
])("trashRow(%j)", (extra, expected) => {
  const question: DeletedQuestion = {
    id: "q1",
    title: "已知集合 A",
    deletedAt: "2026-12-18T09:05:00",
    deletedBy: { id: "u1", name: "王老师" },
    ...extra,
  };
  expect(trashRow(question)).toMatchObject(expected);
});
