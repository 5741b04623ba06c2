// What the dashboard shows, apart from how it looks: the greeting, the paper counts and the texts of
// the recent questions and papers.
import { contentToDisplayLine } from "@/lib/records/content";
import { PaperStatus, paperStatusLabel, questionTypeCellLabel } from "@/lib/records/enums";
import type { QuestionListSearch } from "@/lib/records/list-search";
import type { Paper, Question } from "@/lib/records/records";
import { displayName, type SessionUser } from "@/lib/session/session-user";

/** How many recent questions and papers the dashboard lists. */
export const RECENT_COUNT = 5;

/** The first question page, unfiltered and unsorted: its cache entry is shared with the question list. */
export const RECENT_QUESTIONS_SEARCH: QuestionListSearch = { page: 1, pageSize: RECENT_COUNT };

export function dashboardTitle(user: SessionUser | null): string {
  return user ? `你好，${displayName(user)}` : "工作台";
}

export type PaperCounts = { total: number; published: number; drafts: number };

/** Every paper whose status is not "published" counts as a draft. */
export function paperCounts(papers: readonly { status?: string | null }[] | undefined): PaperCounts {
  const list = papers ?? [];
  const published = list.filter((paper) => paper.status === PaperStatus.Published).length;
  return { total: list.length, published, drafts: list.length - published };
}

export function paperCountHint(counts: PaperCounts): string {
  return `已发布 ${counts.published} · 草稿 ${counts.drafts}`;
}

function pad(value: number): string {
  return String(value).padStart(2, "0");
}

/** A timestamp as yyyy-MM-dd in local time; empty when it is not a valid date. */
export function dayText(value: unknown): string {
  if (typeof value !== "string" || value === "") return "";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return "";
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export type QuestionRow = { id: string; title: string; detail: string; typeLabel: string };

export function questionRow(
  question: Pick<Question, "id" | "title" | "categoryName" | "createdAt" | "type">,
): QuestionRow {
  const title = contentToDisplayLine(question.title);
  const category = question.categoryName?.trim() || "未分类";
  return {
    id: question.id,
    title: title === "" ? "（无标题）" : title,
    detail: `${category} · ${dayText(question.createdAt)}`,
    typeLabel: questionTypeCellLabel(question.type),
  };
}

export type PaperRow = { id: string; title: string; detail: string; published: boolean; statusLabel: string };

export function paperRow(
  paper: Pick<Paper, "id" | "title" | "createdAt" | "totalScore" | "status">,
): PaperRow {
  const score =
    typeof paper.totalScore === "number" && Number.isFinite(paper.totalScore)
      ? ` · 总分 ${paper.totalScore}`
      : "";
  return {
    id: paper.id,
    title: paper.title,
    detail: `${dayText(paper.createdAt)}${score}`,
    published: paper.status === PaperStatus.Published,
    statusLabel: paperStatusLabel(paper.status),
  };
}

/** The first papers of the list, in the server's order. */
export function recentPapers<T>(papers: readonly T[] | undefined): T[] {
  return (papers ?? []).slice(0, RECENT_COUNT);
}
