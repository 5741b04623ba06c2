import { describe, expect, it } from "vitest";
import {
  DIFFICULTY_CHOICES,
  difficultyCellLabel,
  paperStatusLabel,
  QUESTION_TYPE_CHOICES,
  questionStatusOf,
  questionTypeCellLabel,
  questionTypeLabel,
} from "./enums";

describe("enumerations", () => {
  it("lists choices in enumeration order", () => {
    expect(QUESTION_TYPE_CHOICES.map((c) => c.label)).toEqual([
      "单选题",
      "多选题",
      "综合题",
      "简答题",
      "填空题",
    ]);
    expect(DIFFICULTY_CHOICES).toEqual([
      { label: "简单", value: "easy" },
      { label: "中等", value: "medium" },
      { label: "困难", value: "hard" },
    ]);
  });

  it("labels unknown values as themselves, or as unknown in list cells", () => {
    expect(questionTypeLabel("essay")).toBe("essay");
    expect(questionTypeCellLabel("essay")).toBe("未知题型");
    expect(difficultyCellLabel("extreme")).toBe("未知");
  });

  it("reads a missing status as active and any paper status but published as draft", () => {
    expect(questionStatusOf({})).toBe("active");
    expect(paperStatusLabel("archived")).toBe("草稿");
    expect(paperStatusLabel("published")).toBe("已发布");
  });
});
