import { describe, expect, it } from "vitest";
import type { JSONContent, Question, QuestionTag } from "@/lib/records";
import { difficultyCell, rowNumber, statusCell, tagCell, titleCell, typeCell, updatedAtCell } from "./cells";

const tags = (n: number): QuestionTag[] =>
  Array.from({ length: n }, (_, i) => ({ kind: "knowledge" as const, value: `t${i + 1}` }));

describe("question table cells", () => {
  it.each<[number, { shown: string[]; more: number }]>([
    [0, { shown: [], more: 0 }],
    [4, { shown: ["t1", "t2", "t3", "t4"], more: 0 }],
    [6, { shown: ["t1", "t2", "t3", "t4"], more: 2 }],
  ])("%i tags", (n, expected) => expect(tagCell({ tags: tags(n) })).toEqual(expected));

  it.each<[Partial<Question>, string]>([
    [{}, "启用"],
    [{ status: "active" }, "启用"],
    [{ status: "draft" }, "草稿"],
    [{ status: "archived" }, "已归档"],
  ])("status of %j reads %s", (question, label) => expect(statusCell(question).label).toBe(label));

  it.each<[unknown, string]>([
    ["2026-03-05T10:00:00Z", new Date("2026-03-05T10:00:00Z").toLocaleDateString("zh-CN")],
    ["", "-"],
    [undefined, "-"],
    ["not a date", "-"],
  ])("updatedAt %j reads %s", (value, expected) => expect(updatedAtCell(value)).toBe(expected));

  it.each<[unknown, string, string | null, string]>([
    ["hard", "困难", "red", "unknown_type"],
    ["weird", "未知", null, "single_choice"],
  ])("difficulty %j and type %j", (difficulty, label, colour, type) => {
    expect(difficultyCell(difficulty)).toEqual({ label, colour });
    expect(typeCell(type)).toBe(type === "single_choice" ? "单选题" : "未知题型");
  });

  it("puts a stem of two paragraphs on one line", () => {
    const title: JSONContent = {
      type: "doc",
      content: [
        { type: "paragraph", content: [{ type: "text", text: "第一段" }] },
        { type: "paragraph", content: [{ type: "text", text: "第二段" }] },
      ],
    };
    expect(titleCell({ title })).toBe("第一段 第二段");
  });

  it("names a stored blank stem instead of leaving the cell empty", () =>
    expect(titleCell({ title: { type: "doc", content: [{ type: "paragraph" }] } })).toBe("（无题干）"));

  it("numbers rows across pages", () => expect(rowNumber(2, 20, 4)).toBe(45));
});
