// The question-bank interface every screen reads and writes through; injected at the root.
import type {
  Category,
  CreatedRecord,
  ImportedPaper,
  ImportPaperRequest,
  Paper,
  PaperDetail,
  PaperStatus,
  Question,
  QuestionListPage,
  QuestionListRequest,
  QuestionUpdateInput,
  QuestionWriteInput,
  TagKind,
  TagsRewritten,
  TagUsage,
} from "@/lib/records";

export type IdArgs = { id: string };
export type CreateCategoryArgs = {
  name: string;
  description?: string;
  parentId?: string | null;
  sortOrder?: number;
};
export type UpdateCategoryArgs = {
  id: string;
  name?: string;
  description?: string;
  parentId?: string | null;
  sortOrder?: number;
};
export type CategoryOrder = { id: string; sortOrder: number };
export type TagArgs = { kind: TagKind; value: string };
export type RenameTagArgs = TagArgs & { to: string };
export type CreatePaperArgs = {
  title: string;
  description?: string;
  timeLimit?: number;
  totalScore?: number;
};
export type UpdatePaperArgs = CreatePaperArgs & { id: string; status?: PaperStatus };
export type DeletePaperArgs = { id: string; deleteRelatedQuestions?: "true" | "false" };
export type CreatePaperSectionArgs = { paperId: string; title?: string };
export type UpdatePaperSectionArgs = { id: string; title?: string; description?: string; sortOrder?: number };
export type AddPaperItemArgs = { sectionId: string; questionId: string; score?: number };
export type UpdatePaperItemArgs = { id: string; score?: number; sortOrder?: number; sectionId?: string };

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
  deletePaperSection(args: IdArgs): Promise<unknown>;
  reorderPaperSections(args: { sectionIds: string[] }): Promise<unknown>;

  addPaperItem(args: AddPaperItemArgs): Promise<unknown>;
  updatePaperItem(args: UpdatePaperItemArgs): Promise<unknown>;
  deletePaperItem(args: IdArgs): Promise<unknown>;
  reorderPaperItems(args: { itemIds: string[] }): Promise<unknown>;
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
