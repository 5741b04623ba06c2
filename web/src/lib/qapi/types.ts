// The question-bank interface every screen reads and writes through; injected at the root.
import type {
  BaseRevision,
  Category,
  CreatedRecord,
  DeletedQuestionPage,
  ImportedPaper,
  ImportPaperRequest,
  Paper,
  PaperDetail,
  PaperStatus,
  Question,
  QuestionListPage,
  QuestionListRequest,
  QuestionRevisionPage,
  QuestionUpdateInput,
  QuestionWriteInput,
  TagKind,
  TagsRewritten,
  TagUsage,
} from "@/lib/records";
import type {
  DuplicateGroupsAnswer,
  DuplicateGroupsRequest,
  SimilarQuestions,
  SimilarRequest,
} from "./similarity";

export type IdArgs = { id: string };
/** A delete of a paper's section or item, made from the paper's revision the client read. */
export type PaperPartArgs = IdArgs & BaseRevision;
export type CreateCategoryArgs = {
  name: string;
  description?: string;
  parentId?: string | null;
  sortOrder?: number;
};
export type UpdateCategoryArgs = BaseRevision & {
  id: string;
  name?: string;
  description?: string;
  parentId?: string | null;
  sortOrder?: number;
};
/** One category's place among its siblings, made from the category's revision when known. */
export type CategoryOrder = BaseRevision & { id: string; sortOrder: number };
export type TagArgs = { kind: TagKind; value: string };
export type RenameTagArgs = TagArgs & { to: string };
export type CreatePaperArgs = {
  title: string;
  description?: string;
  timeLimit?: number;
  totalScore?: number;
};
export type UpdatePaperArgs = CreatePaperArgs & BaseRevision & { id: string; status?: PaperStatus };
export type DeletePaperArgs = { id: string; deleteRelatedQuestions?: "true" | "false" };
// The writes to a paper's sections and items carry the paper's revision as `baseRevision`.
export type CreatePaperSectionArgs = BaseRevision & { paperId: string; title?: string };
export type UpdatePaperSectionArgs = BaseRevision & {
  id: string;
  title?: string;
  description?: string;
  sortOrder?: number;
};
export type AddPaperItemArgs = BaseRevision & { sectionId: string; questionId: string; score?: number };
export type UpdatePaperItemArgs = BaseRevision & {
  id: string;
  score?: number;
  sortOrder?: number;
  sectionId?: string;
};
export type RevisionArgs = { id: string; revision: number };
export type PageArgs = { page: number; pageSize: number };

export interface QApi {
  getCategories(): Promise<Category[]>;
  createCategory(args: CreateCategoryArgs): Promise<CreatedRecord>;
  updateCategory(args: UpdateCategoryArgs): Promise<unknown>;
  deleteCategory(args: IdArgs): Promise<unknown>;
  reorderCategories(order: CategoryOrder[]): Promise<unknown>;

  listQuestions(request: QuestionListRequest): Promise<QuestionListPage>;
  getQuestion(args: IdArgs): Promise<Question | undefined>;
  createQuestion(question: QuestionWriteInput): Promise<CreatedRecord>;
  updateQuestion(question: QuestionUpdateInput): Promise<unknown>;
  deleteQuestion(args: IdArgs): Promise<unknown>;
  batchDeleteQuestions(args: { ids: string[] }): Promise<unknown>;
  /** How many papers hold at least one of the questions. */
  getQuestionPaperUsage(args: { ids: string[] }): Promise<{ papers: number }>;
  listQuestionRevisions(args: IdArgs & PageArgs): Promise<QuestionRevisionPage>;
  getQuestionRevision(args: RevisionArgs): Promise<Question>;
  restoreQuestionRevision(args: RevisionArgs): Promise<Question>;
  listDeletedQuestions(args: PageArgs): Promise<DeletedQuestionPage>;
  undeleteQuestion(args: IdArgs): Promise<unknown>;

  getQuestionTags(): Promise<TagUsage[]>;
  renameQuestionTag(args: RenameTagArgs): Promise<TagsRewritten>;
  deleteQuestionTag(args: TagArgs): Promise<TagsRewritten>;

  getPapers(): Promise<Paper[]>;
  getPaper(args: IdArgs): Promise<PaperDetail | undefined>;
  createPaper(args: CreatePaperArgs): Promise<CreatedRecord>;
  updatePaper(args: UpdatePaperArgs): Promise<unknown>;
  deletePaper(args: DeletePaperArgs): Promise<unknown>;
  importPaper(request: ImportPaperRequest): Promise<ImportedPaper>;

  createPaperSection(args: CreatePaperSectionArgs): Promise<CreatedRecord>;
  updatePaperSection(args: UpdatePaperSectionArgs): Promise<unknown>;
  deletePaperSection(args: PaperPartArgs): Promise<unknown>;
  reorderPaperSections(args: BaseRevision & { sectionIds: string[] }): Promise<unknown>;

  addPaperItem(args: AddPaperItemArgs): Promise<unknown>;
  updatePaperItem(args: UpdatePaperItemArgs): Promise<unknown>;
  deletePaperItem(args: PaperPartArgs): Promise<unknown>;
  reorderPaperItems(args: BaseRevision & { itemIds: string[] }): Promise<unknown>;

  findSimilarQuestions(request: SimilarRequest): Promise<SimilarQuestions>;
  findDuplicateGroups(request: DuplicateGroupsRequest): Promise<DuplicateGroupsAnswer>;
}

export type QApiOperation = keyof QApi;

/**
 * How a client reaches the server. The session owns every value; each is read at the time of a request,
 * so a changed address or token applies to the next one.
 */
export type ServerConnectionConfig = {
  /** The server base address, or a function that gives the current one. */
  baseUrl: string | (() => string);
  /** The signed-in user's bearer token, or nothing when signed out. */
  token?: () => string | null | undefined | Promise<string | null | undefined>;
  /** Called on every 401 answer of a bank operation (sign out, then open the sign-in page). */
  onUnauthorized?: () => void;
  /** Called after every answer the server gives, whatever its status (clears a network-failure notice). */
  onConnected?: () => void;
  /** The HTTP transport; the platform's `fetch` by default. */
  fetch?: typeof fetch;
};
