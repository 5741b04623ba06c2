// The bank route table: one HTTP method and path per operation.
import type { QApiOperation } from "./types";

export type HttpMethod = "GET" | "POST" | "DELETE";
export type BankRoute = { method: HttpMethod; path: string };

export const BANK_ROUTES: Record<QApiOperation, BankRoute> = {
  getCategories: { method: "GET", path: "/api/q/categories" },
  createCategory: { method: "POST", path: "/api/q/categories" },
  updateCategory: { method: "POST", path: "/api/q/categories/:id" },
  deleteCategory: { method: "DELETE", path: "/api/q/categories/:id" },
  reorderCategories: { method: "POST", path: "/api/q/categories/reorder" },
  listQuestions: { method: "POST", path: "/api/q/questions/list" },
  getQuestion: { method: "GET", path: "/api/q/questions/:id" },
  createQuestion: { method: "POST", path: "/api/q/questions" },
  updateQuestion: { method: "POST", path: "/api/q/questions/:id" },
  deleteQuestion: { method: "DELETE", path: "/api/q/questions/:id" },
  batchDeleteQuestions: { method: "POST", path: "/api/q/questions/batch-delete" },
  getQuestionPaperUsage: { method: "POST", path: "/api/q/questions/paper-usage" },
  listQuestionRevisions: { method: "GET", path: "/api/q/questions/:id/revisions" },
  getQuestionRevision: { method: "GET", path: "/api/q/questions/:id/revisions/:revision" },
  restoreQuestionRevision: { method: "POST", path: "/api/q/questions/:id/revisions/:revision/restore" },
  listDeletedQuestions: { method: "POST", path: "/api/q/questions/deleted/list" },
  undeleteQuestion: { method: "POST", path: "/api/q/questions/:id/undelete" },
  getQuestionTags: { method: "GET", path: "/api/q/question-tags" },
  renameQuestionTag: { method: "POST", path: "/api/q/question-tags/rename" },
  deleteQuestionTag: { method: "POST", path: "/api/q/question-tags/delete" },
  getPapers: { method: "GET", path: "/api/q/papers" },
  getPaper: { method: "GET", path: "/api/q/papers/:id" },
  createPaper: { method: "POST", path: "/api/q/papers" },
  updatePaper: { method: "POST", path: "/api/q/papers/:id" },
  deletePaper: { method: "DELETE", path: "/api/q/papers/:id" },
  importPaper: { method: "POST", path: "/api/q/papers/import" },
  createPaperSection: { method: "POST", path: "/api/q/paper-sections" },
  updatePaperSection: { method: "POST", path: "/api/q/paper-sections/:id" },
  deletePaperSection: { method: "DELETE", path: "/api/q/paper-sections/:id" },
  reorderPaperSections: { method: "POST", path: "/api/q/paper-sections/reorder" },
  addPaperItem: { method: "POST", path: "/api/q/paper-items" },
  updatePaperItem: { method: "POST", path: "/api/q/paper-items/:id" },
  deletePaperItem: { method: "DELETE", path: "/api/q/paper-items/:id" },
  reorderPaperItems: { method: "POST", path: "/api/q/paper-items/reorder" },
  findSimilarQuestions: { method: "POST", path: "/api/q/questions/similar" },
  findDuplicateGroups: { method: "POST", path: "/api/q/questions/duplicate-groups" },
};

/**
 * The arguments a GET or DELETE sends in its query string (it has no body); any other argument is a
 * path parameter or nothing.
 */
export const QUERY_PARAMETERS: Partial<Record<QApiOperation, readonly string[]>> = {
  deletePaper: ["deleteRelatedQuestions"],
  listQuestionRevisions: ["page", "pageSize"],
  deletePaperSection: ["baseRevision"],
  deletePaperItem: ["baseRevision"],
};

/** "?a=1&b=2" of the operation's query arguments that are given, or "". */
export function queryString(operation: QApiOperation, params: Record<string, unknown>): string {
  const query = new URLSearchParams();
  for (const name of QUERY_PARAMETERS[operation] ?? []) {
    const value = params[name];
    if ((typeof value === "string" && value !== "") || typeof value === "number") {
      query.set(name, String(value));
    }
  }
  const text = query.toString();
  return text === "" ? "" : `?${text}`;
}

const PATH_PARAMETER = /:([A-Za-z0-9_]+)/g;

/** Fills every ":name" from `params`, percent-encoded; a missing value throws before any request. */
export function fillPath(operation: QApiOperation, path: string, params: Record<string, unknown>): string {
  return path.replace(PATH_PARAMETER, (_match, name: string) => {
    const value = params[name];
    if (value === undefined || value === null || value === "") {
      throw new Error(`missing path parameter ":${name}" for ${operation}`);
    }
    return encodeURIComponent(String(value));
  });
}

/** Base address with one trailing "/" removed. */
export function trimBase(base: string): string {
  return base.endsWith("/") ? base.slice(0, -1) : base;
}
