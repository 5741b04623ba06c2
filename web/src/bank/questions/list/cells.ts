// What each cell of the question table shows, apart from how it looks.
import { contentToDisplayLine } from "@/lib/records/content";
import {
  DIFFICULTY_BADGES,
  difficultyCellLabel,
  isDifficulty,
  questionStatusOf,
  questionTypeCellLabel,
} from "@/lib/records/enums";
import { type Question, tagsOf } from "@/lib/records/records";

export const SHOWN_TAGS = 4;

/** The first four tag values, and how many more there are. */
export function tagCell(question: Pick<Question, "tags">): { shown: string[]; more: number } {
  const values = tagsOf(question).map((tag) => tag.value);
  return { shown: values.slice(0, SHOWN_TAGS), more: Math.max(0, values.length - SHOWN_TAGS) };
}

/** The stem on one line, formulas as their TeX and pictures as "[图片]"; a blank one says so. */
export function titleCell(question: Pick<Question, "title">): string {
  return contentToDisplayLine(question.title) || "（无题干）";
}

export function updatedAtCell(value: unknown): string {
  if (typeof value !== "string" || value === "") return "-";
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? "-" : date.toLocaleDateString("zh-CN");
}

export type StatusCell = { label: string; outlined: boolean };

export function statusCell(question: Pick<Question, "status">): StatusCell {
  const status = questionStatusOf(question);
  if (status === "archived") return { label: "已归档", outlined: true };
  return { label: status === "draft" ? "草稿" : "启用", outlined: false };
}

export function difficultyCell(value: unknown): { label: string; colour: "green" | "yellow" | "red" | null } {
  return { label: difficultyCellLabel(value), colour: isDifficulty(value) ? DIFFICULTY_BADGES[value] : null };
}

export { questionTypeCellLabel as typeCell };

/** The row number across pages, from 1. */
export function rowNumber(pageIndex: number, pageSize: number, position: number): number {
  return pageIndex * pageSize + position + 1;
}
