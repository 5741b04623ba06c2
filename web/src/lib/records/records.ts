// The bank records the client exchanges with the server, declared in the protocol package, and the
// readers that never fail on a missing optional key.
import type { JSONContent, QuestionOption, QuestionTag, SubQuestion } from "@varnel/protocol";
import { emptyDocument } from "./content";

export type {
  BaseRevision,
  Category,
  ConflictBody,
  CreatedRecord,
  DeletedQuestion,
  DeletedQuestionPage,
  ImportedPaper,
  ImportPaperRequest,
  ImportQuestion,
  ListSort,
  Paper,
  PaperDetail,
  PaperItem,
  PaperSection,
  Question,
  QuestionListFilters,
  QuestionListPage,
  QuestionListRequest,
  QuestionOperation,
  QuestionOption,
  QuestionOptionWrite,
  QuestionRevisionEntry,
  QuestionRevisionPage,
  QuestionTag,
  SortOrder,
  SubQuestion,
  TagsRewritten,
  TagUsage,
} from "@varnel/protocol";

/** A category picker's row, made by flattenCategoryTree. */
export type CategoryTreeRow = { id: string; name: string; parentId: string | null; depth: number };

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
export function pageCount(total: number, pageSize: number): number {
  return pageSize > 0 ? Math.ceil(total / pageSize) : 0;
}
