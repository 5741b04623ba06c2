// The HTTP QApi: each operation is one request against the server's bank routes.
import { codeForStatus, currentFromErrorBody, messageFromErrorBody, QApiError } from "./error";
import { BANK_ROUTES, fillPath, queryString, trimBase } from "./routes";
import { readDuplicateGroupsAnswer } from "./similarity";
import type { QApi, QApiOperation, ServerConnectionConfig } from "./types";

export function resolveBaseUrl(baseUrl: ServerConnectionConfig["baseUrl"]): string {
  return typeof baseUrl === "function" ? baseUrl() : baseUrl;
}

/** The platform transport wrapped so that every answer, whatever its status, signals a working connection. */
function connectedFetch(config: ServerConnectionConfig): typeof fetch {
  const transport = config.fetch ?? ((input, init) => globalThis.fetch(input, init));
  return async (input, init) => {
    const response = await transport(input, init);
    config.onConnected?.();
    return response;
  };
}

async function readBodyText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return "";
  }
}

export function createHttpQApi(config: ServerConnectionConfig): QApi {
  const send = connectedFetch(config);

  /** One request; its answer's status and parsed body, or a thrown QApiError for a failure status. */
  async function exchange(
    operation: QApiOperation,
    payload?: unknown,
  ): Promise<{ status: number; body: unknown }> {
    const route = BANK_ROUTES[operation];
    const params =
      typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>) : {};
    const url =
      trimBase(resolveBaseUrl(config.baseUrl)) +
      fillPath(operation, route.path, params) +
      queryString(operation, params);

    const hasBody = route.method === "POST";
    const headers: Record<string, string> = { accept: "application/json" };
    const token = config.token ? await config.token() : null;
    if (token) headers.authorization = `Bearer ${token}`;
    if (hasBody) headers["content-type"] = "application/json";

    const response = await send(url, {
      method: route.method,
      headers,
      body: hasBody ? JSON.stringify(payload ?? {}) : undefined,
      credentials: "omit",
    });

    if (!response.ok) {
      const body = await readBodyText(response);
      const message = messageFromErrorBody(body, response.status);
      const code = codeForStatus(response.status);
      if (code === "unauthorized") config.onUnauthorized?.();
      const error = new QApiError(message, code, response.status);
      if (code === "conflict") error.current = currentFromErrorBody(body);
      throw error;
    }
    if (response.status === 204) return { status: 204, body: undefined };
    const text = await response.text();
    return { status: response.status, body: text === "" ? undefined : JSON.parse(text) };
  }

  async function request(operation: QApiOperation, payload?: unknown): Promise<unknown> {
    return (await exchange(operation, payload)).body;
  }

  // Each operation passes its argument as path parameters and, for POST, as the whole body.
  const call =
    <A, R>(operation: QApiOperation) =>
    (args: A): Promise<R> =>
      request(operation, args) as Promise<R>;
  const read =
    <R>(operation: QApiOperation) =>
    (): Promise<R> =>
      request(operation) as Promise<R>;

  return {
    getCategories: read("getCategories"),
    createCategory: call("createCategory"),
    updateCategory: call("updateCategory"),
    deleteCategory: call("deleteCategory"),
    reorderCategories: call("reorderCategories"),
    listQuestions: call("listQuestions"),
    getQuestion: call("getQuestion"),
    createQuestion: call("createQuestion"),
    updateQuestion: call("updateQuestion"),
    deleteQuestion: call("deleteQuestion"),
    batchDeleteQuestions: call("batchDeleteQuestions"),
    getQuestionPaperUsage: call("getQuestionPaperUsage"),
    listQuestionRevisions: call("listQuestionRevisions"),
    getQuestionRevision: call("getQuestionRevision"),
    restoreQuestionRevision: call("restoreQuestionRevision"),
    listDeletedQuestions: call("listDeletedQuestions"),
    undeleteQuestion: call("undeleteQuestion"),
    getQuestionTags: read("getQuestionTags"),
    renameQuestionTag: call("renameQuestionTag"),
    deleteQuestionTag: call("deleteQuestionTag"),
    getPapers: read("getPapers"),
    getPaper: call("getPaper"),
    createPaper: call("createPaper"),
    updatePaper: call("updatePaper"),
    deletePaper: call("deletePaper"),
    importPaper: call("importPaper"),
    createPaperSection: call("createPaperSection"),
    updatePaperSection: call("updatePaperSection"),
    deletePaperSection: call("deletePaperSection"),
    reorderPaperSections: call("reorderPaperSections"),
    addPaperItem: call("addPaperItem"),
    updatePaperItem: call("updatePaperItem"),
    deletePaperItem: call("deletePaperItem"),
    reorderPaperItems: call("reorderPaperItems"),
    findSimilarQuestions: call("findSimilarQuestions"),
    // A large bank's report is made in the background: 202 with its progress until it is ready.
    findDuplicateGroups: async (args) => {
      const answer = await exchange("findDuplicateGroups", args);
      return readDuplicateGroupsAnswer(answer.status, answer.body);
    },
  };
}
