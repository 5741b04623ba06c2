// The records the client exchanges with the server about the question bank. Ids are the server's.
import type { JSONContent } from "./content";
import { emptyDocument } from "./content";
import type { Difficulty, PaperStatus, QuestionStatus, QuestionType, TagKind } from "./enums";

export type QuestionOption = {
  label: string;
  /** May be null or absent in stored data; read it through `optionValue`. */
  value?: JSONContent | null;
  isAnswer?: boolean;
};

export type QuestionTag = { kind: TagKind; value: string };

/**
 * A composite question's part. Its explanation travels as `analysis` on every path the client writes
 * (editor, import, assistant); a server may also answer it as `content`, so read it with `subQuestionAnalysis`.
 */
export type SubQuestion = {
  id: string;
  type: QuestionType;
  title: JSONContent;
  answer: JSONContent | null;
  analysis?: JSONContent | null;
  content?: JSONContent | null;
  options?: QuestionOption[] | null;
  difficulty?: Difficulty;
};

export type Question = {
  id: string;
  type: QuestionType;
  title: JSONContent;
  answer: JSONContent | null;
  analysis: JSONContent | null;
  options?: QuestionOption[] | null;
  subQuestions?: SubQuestion[];
  categoryId: string | null;
  categoryName?: string | null;
  difficulty: Difficulty;
  status?: QuestionStatus;
  tags?: QuestionTag[];
  createdAt: string;
  updatedAt: string;
};

export type TagUsage = { kind: TagKind; value: string; count: number };

export type Category = {
  id: string;
  name: string;
  description?: string;
  parentId: string | null;
  sortOrder: number;
  updatedAt: string;
};

export type CategoryTreeRow = { id: string; name: string; parentId: string | null; depth: number };

export type Paper = {
  id: string;
  title: string;
  description?: string | null;
  timeLimit: number | null;
  totalScore: number | null;
  status: PaperStatus;
  createdAt: string;
  updatedAt: string;
};

export type PaperItem = {
  id: string;
  sectionId: string;
  questionId: string;
  score: number | null;
  question: Question;
};

export type PaperSection = { id: string; title: string; description?: string; items: PaperItem[] };

export type PaperDetail = Paper & { sections: PaperSection[] };

export type QuestionListPage = { data: Question[]; total: number };

export type SortOrder = "asc" | "desc";
export type ListSort = { field: string; order: SortOrder };

export type QuestionListFilters = {
  type?: string | string[];
  difficulty?: string | string[];
  categoryId?: string | string[];
  tags?: string | string[];
  status?: string | string[];
  search?: string;
  hasAnalysis?: boolean;
  hasTags?: boolean;
  hasOptions?: boolean;
};

export type QuestionListRequest = {
  page: number;
  pageSize: number;
  filters?: QuestionListFilters;
  sort?: ListSort;
};

export type ImportQuestion = {
  type: QuestionType;
  title: JSONContent;
  answer: JSONContent | null;
  analysis: JSONContent | null;
  options?: { label: string; value: JSONContent | null; isAnswer?: boolean }[];
  subQuestions?: ImportQuestion[];
};

export type ImportPaperRequest = {
  title?: string;
  sections: { title: string; questions: ImportQuestion[] }[];
};

export type CreatedRecord = { id: string };
export type ImportedPaper = { paperId: string };
export type TagsRewritten = { updated: number };

// Readers: missing optional keys never fail.
export function optionsOf(question: { options?: QuestionOption[] | null }): QuestionOption[] {
  return Array.isArray(question.options) ? question.options : [];
}
export function optionValue(option: QuestionOption): JSONContent {
  return option.value ?? emptyDocument();
}
export function optionIsAnswer(option: QuestionOption): boolean {
  return option.isAnswer === true;
}
export function subQuestionAnalysis(sub: Pick<SubQuestion, "analysis" | "content">): JSONContent | null {
  return sub.analysis ?? sub.content ?? null;
}
export function tagsOf(question: { tags?: QuestionTag[] | null }): QuestionTag[] {
  return Array.isArray(question.tags) ? question.tags : [];
}
export function itemScore(item: { score?: number | null }): number {
  return typeof item.score === "number" ? item.score : 0;
}
/** The paper's stated total, else the sum of its item scores. */
export function paperScoreSum(paper: PaperDetail): number {
  return paper.sections.reduce(
    (sum, section) => sum + section.items.reduce((s, i) => s + itemScore(i), 0),
    0,
  );
}
export function pageCount(total: number, pageSize: number): number {
  return pageSize > 0 ? Math.ceil(total / pageSize) : 0;
}
