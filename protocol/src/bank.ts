// The records the client and the assistant's tools exchange with the bank server. Ids are the server's.
import type { JSONContent } from "./content";

export type QuestionType =
  "single_choice" | "multiple_choice" | "composite" | "short_answer" | "fill_in_the_blank";
export type Difficulty = "easy" | "medium" | "hard";
export type QuestionStatus = "active" | "draft" | "archived";
export type PaperStatus = "published" | "draft";
export type TagKind = "knowledge" | "source" | "year" | "exam";

export type QuestionOption = {
  label: string;
  /** May be null or absent in stored data; readers substitute the empty document. */
  value?: JSONContent | null;
  isAnswer?: boolean;
};

export type QuestionTag = { kind: TagKind; value: string };

/**
 * A composite question's part. Its explanation is written as `analysis`; the server answers it under
 * both `analysis` and `content`, and older records may hold only `content`.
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
  /** Raised by one on every write; absent only from a server that does not keep revisions. */
  revision?: number;
};

export type TagUsage = { kind: TagKind; value: string; count: number };

export type Category = {
  id: string;
  name: string;
  description?: string;
  parentId: string | null;
  sortOrder: number;
  updatedAt: string;
  revision?: number;
};

export type Paper = {
  id: string;
  title: string;
  description?: string | null;
  timeLimit: number | null;
  totalScore: number | null;
  status: PaperStatus;
  createdAt: string;
  updatedAt: string;
  /** Raised by every write to the paper, its sections and its items. */
  revision?: number;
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

export type QuestionOptionWrite = { label: string; value: JSONContent; isAnswer: boolean };

/** The body of createQuestion (`id` ignored) and updateQuestion (`id` required): the whole question. */
export type QuestionWrite = {
  id?: string;
  type: QuestionType;
  title: JSONContent;
  answer: JSONContent | null;
  analysis: JSONContent | null;
  categoryId?: string | null;
  difficulty?: Difficulty;
  options?: QuestionOptionWrite[] | null;
  tags?: QuestionTag[];
  status?: QuestionStatus;
  subQuestions?: QuestionWrite[];
};

export type ImportQuestion = {
  type: QuestionType;
  title: JSONContent;
  answer: JSONContent | null;
  analysis: JSONContent | null;
  options?: { label: string; value: JSONContent | null; isAnswer?: boolean }[];
  subQuestions?: ImportQuestion[];
  /** The score of the question's item in the new paper; read on a section's questions, not on parts. */
  score?: number;
};

export type ImportPaperRequest = {
  title?: string;
  sections: { title: string; questions: ImportQuestion[] }[];
};

/**
 * What a write may carry: the revision the client read. When the record has moved past it, the server
 * writes nothing and answers 409 with `ConflictBody`.
 */
export type BaseRevision = { baseRevision?: number };

/** The body of a 409 answer to a write that carried an outdated `baseRevision`. */
export type ConflictBody<T> = { error: string; current: T };

export type QuestionOperation = "edit" | "archive" | "ai_apply" | "ai_undo" | "restore" | "import";

/** One kept version of a question, newest first in `QuestionRevisionPage`. */
export type QuestionRevisionEntry = {
  revision: number;
  updatedAt: string;
  updatedBy: { id: string; name: string } | null;
  operation: QuestionOperation;
};
export type QuestionRevisionPage = { items: QuestionRevisionEntry[]; total: number };

export type DeletedQuestion = {
  id: string;
  title: string;
  deletedAt: string;
  deletedBy: { id: string; name: string } | null;
};
export type DeletedQuestionPage = { items: DeletedQuestion[]; total: number };

export type CreatedRecord = { id: string };
export type ImportedPaper = { paperId: string };
export type TagsRewritten = { updated: number };
