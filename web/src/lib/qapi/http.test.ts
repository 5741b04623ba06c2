import { describe, expect, it, vi } from "vitest";
import { conflictCurrent, isRevisionConflict, QApiError } from "./error";
import { createHttpQApi } from "./http";
import type { QApi, ServerConnectionConfig } from "./types";

type Sent = { url: string; method: string; headers: Record<string, string>; body: string | undefined };

function fakeServer(answer: () => Response = () => new Response('{"ok":true}', { status: 200 })) {
  const sent: Sent[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push({
      url: String(input),
      method: init?.method ?? "GET",
      headers: { ...(init?.headers as Record<string, string>) },
      body: init?.body as string | undefined,
    });
    return answer();
  });
  return { sent, fetch: fetch as unknown as typeof globalThis.fetch };
}

function client(overrides: Partial<ServerConnectionConfig> = {}, answer?: () => Response) {
  const server = fakeServer(answer);
  const onUnauthorized = vi.fn();
  const onConnected = vi.fn();
  const qApi = createHttpQApi({
    baseUrl: "http://bank.test",
    token: () => "tok",
    onUnauthorized,
    onConnected,
    fetch: server.fetch,
    ...overrides,
  });
  return { qApi, sent: server.sent, onUnauthorized, onConnected };
}

describe("request building", () => {
  it.each<[string, (q: QApi) => Promise<unknown>, string, string, unknown]>([
    ["getCategories", (q) => q.getCategories(), "GET", "/api/q/categories", undefined],
    [
      "updateCategory",
      (q) => q.updateCategory({ id: "c1", name: "n" }),
      "POST",
      "/api/q/categories/c1",
      { id: "c1", name: "n" },
    ],
    [
      "reorderCategories",
      (q) => q.reorderCategories([{ id: "a", sortOrder: 1 }]),
      "POST",
      "/api/q/categories/reorder",
      [{ id: "a", sortOrder: 1 }],
    ],
    [
      "listQuestions",
      (q) => q.listQuestions({ page: 1, pageSize: 10 }),
      "POST",
      "/api/q/questions/list",
      { page: 1, pageSize: 10 },
    ],
    ["deleteQuestion", (q) => q.deleteQuestion({ id: "q1" }), "DELETE", "/api/q/questions/q1", undefined],
    [
      "renameQuestionTag",
      (q) => q.renameQuestionTag({ kind: "year", value: "2024", to: "2025" }),
      "POST",
      "/api/q/question-tags/rename",
      { kind: "year", value: "2024", to: "2025" },
    ],
    ["deletePaperItem", (q) => q.deletePaperItem({ id: "i1" }), "DELETE", "/api/q/paper-items/i1", undefined],
    [
      "deletePaperSection from a revision",
      (q) => q.deletePaperSection({ id: "s1", baseRevision: 4 }),
      "DELETE",
      "/api/q/paper-sections/s1?baseRevision=4",
      undefined,
    ],
    [
      "listQuestionRevisions",
      (q) => q.listQuestionRevisions({ id: "q1", page: 2, pageSize: 20 }),
      "GET",
      "/api/q/questions/q1/revisions?page=2&pageSize=20",
      undefined,
    ],
    [
      "getQuestionRevision",
      (q) => q.getQuestionRevision({ id: "q1", revision: 3 }),
      "GET",
      "/api/q/questions/q1/revisions/3",
      undefined,
    ],
    [
      "restoreQuestionRevision",
      (q) => q.restoreQuestionRevision({ id: "q1", revision: 3 }),
      "POST",
      "/api/q/questions/q1/revisions/3/restore",
      { id: "q1", revision: 3 },
    ],
    [
      "undeleteQuestion",
      (q) => q.undeleteQuestion({ id: "q1" }),
      "POST",
      "/api/q/questions/q1/undelete",
      { id: "q1" },
    ],
    [
      "reorderPaperItems",
      (q) => q.reorderPaperItems({ itemIds: ["b", "a"] }),
      "POST",
      "/api/q/paper-items/reorder",
      { itemIds: ["b", "a"] },
    ],
  ])("%s", async (_name, call, method, path, body) => {
    const { qApi, sent } = client();
    await call(qApi);
    expect(sent).toHaveLength(1);
    const request = sent[0] as Sent;
    expect(request.method).toBe(method);
    expect(request.url).toBe(`http://bank.test${path}`);
    expect(request.headers.accept).toBe("application/json");
    expect(request.headers.authorization).toBe("Bearer tok");
    if (body === undefined) {
      expect(request.body).toBeUndefined();
      expect(request.headers["content-type"]).toBeUndefined();
    } else {
      expect(JSON.parse(request.body ?? "")).toEqual(body);
      expect(request.headers["content-type"]).toBe("application/json");
    }
  });

  it.each([
    ["http://bank.test/", "http://bank.test/api/q/papers"],
    ["http://bank.test//", "http://bank.test//api/q/papers"],
  ])("removes one trailing slash of %s", async (baseUrl, url) => {
    const { qApi, sent } = client({ baseUrl });
    await qApi.getPapers();
    expect(sent[0]?.url).toBe(url);
  });

  it("reads the base address and the token at each request", async () => {
    let base = "http://one.test";
    let token: string | null = "t1";
    const { qApi, sent } = client({ baseUrl: () => base, token: async () => token });
    await qApi.getPapers();
    base = "http://two.test";
    token = null;
    await qApi.getPapers();
    expect(sent.map((s) => s.url)).toEqual(["http://one.test/api/q/papers", "http://two.test/api/q/papers"]);
    expect(sent[0]?.headers.authorization).toBe("Bearer t1");
    expect(sent[1]?.headers.authorization).toBeUndefined();
  });

  it("percent-encodes an id holding a slash or spaces", async () => {
    const { qApi, sent } = client();
    await qApi.getQuestion({ id: "a/b c" });
    expect(sent[0]?.url).toBe("http://bank.test/api/q/questions/a%2Fb%20c");
  });

  it("fails before any request when a path parameter is missing", async () => {
    const { qApi, sent } = client();
    await expect(qApi.getQuestion({ id: "" })).rejects.toThrow(
      'missing path parameter ":id" for getQuestion',
    );
    expect(sent).toHaveLength(0);
  });

  it("sends the id of an update in the path and the body", async () => {
    const { qApi, sent } = client();
    await qApi.updatePaper({ id: "p/1", title: "t" });
    expect(sent[0]?.url).toBe("http://bank.test/api/q/papers/p%2F1");
    expect(JSON.parse(sent[0]?.body ?? "")).toEqual({ id: "p/1", title: "t" });
  });

  it.each<[string, { deleteRelatedQuestions?: "true" | "false" }, string]>([
    ["false", { deleteRelatedQuestions: "false" }, "?deleteRelatedQuestions=false"],
    ["true", { deleteRelatedQuestions: "true" }, "?deleteRelatedQuestions=true"],
    ["left out", {}, ""],
  ])("deletePaper with deleteRelatedQuestions %s", async (_name, extra, query) => {
    const { qApi, sent } = client();
    await qApi.deletePaper({ id: "p1", ...extra });
    expect(sent[0]?.url).toBe(`http://bank.test/api/q/papers/p1${query}`);
    expect(sent[0]?.body).toBeUndefined();
    expect(sent[0]?.headers["content-type"]).toBeUndefined();
  });
});

describe("answers", () => {
  it.each<[string, () => Response, unknown]>([
    ["JSON", () => new Response('{"id":"n1"}', { status: 201 }), { id: "n1" }],
    ["an empty 200 body", () => new Response("", { status: 200 }), undefined],
    ["204", () => new Response(null, { status: 204 }), undefined],
  ])("gives the result of %s", async (_name, answer, expected) => {
    const { qApi } = client({}, answer);
    await expect(qApi.createPaper({ title: "t" })).resolves.toEqual(expected);
  });

  it("fails with the parser's error for a success body that is not JSON", async () => {
    const { qApi } = client({}, () => new Response("<html>", { status: 200 }));
    await expect(qApi.getPapers()).rejects.toBeInstanceOf(SyntaxError);
  });

  it.each<[number, string, string, string]>([
    [401, '{"error":"未登录"}', "unauthorized", "未登录"],
    [403, '{"error":"无权限"}', "forbidden", "无权限"],
    [404, '{"error":""}', "not_found", "请求失败（404）"],
    [400, '{"error":7}', "invalid_input", "请求失败（400）"],
    [422, "{}", "invalid_input", "请求失败（422）"],
    [409, '{"error":"名称已存在"}', "conflict", "名称已存在"],
    [502, "<html>Bad gateway</html>", "server_error", "请求失败（502）"],
    [500, '{"error":"数据库错误"}', "server_error", "数据库错误"],
  ])("maps status %i to its code and message", async (status, body, code, message) => {
    const { qApi } = client({}, () => new Response(body, { status }));
    const error = await qApi.getCategories().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(QApiError);
    expect(error).toMatchObject({ name: "QApiError", status, code, message });
    expect((error as QApiError).isAuthError).toBe(code === "unauthorized" || code === "forbidden");
  });

  it.each<[string, string, unknown]>([
    [
      "a record",
      '{"error":"该题目已被其他人修改（当前版本 7）","current":{"id":"q1","revision":7}}',
      {
        id: "q1",
        revision: 7,
      },
    ],
    ["no record", '{"error":"名称已存在"}', undefined],
    ["a record that is not an object", '{"error":"x","current":7}', undefined],
  ])("keeps the current record of a 409 holding %s", async (_name, body, current) => {
    const { qApi } = client({}, () => new Response(body, { status: 409 }));
    const error = await qApi
      .updateQuestion({
        id: "q1",
        type: "short_answer",
        title: { type: "doc" },
        answer: null,
        analysis: null,
        baseRevision: 6,
      })
      .catch((e: unknown) => e);
    expect(error).toMatchObject({ code: "conflict", status: 409 });
    expect((error as QApiError).current).toEqual(current);
    expect(isRevisionConflict(error)).toBe(current !== undefined);
    expect(conflictCurrent(error)).toEqual(current);
  });

  it("calls the unauthorised hook on 401 only, and signals a connection on every answer", async () => {
    for (const [status, signsOut] of [
      [401, true],
      [403, false],
      [500, false],
    ] as const) {
      const { qApi, onUnauthorized, onConnected } = client({}, () => new Response("{}", { status }));
      await expect(qApi.getPapers()).rejects.toBeInstanceOf(QApiError);
      expect(onUnauthorized).toHaveBeenCalledTimes(signsOut ? 1 : 0);
      expect(onConnected).toHaveBeenCalledTimes(1);
    }
  });

  it("passes a transport failure through unchanged, without a connection signal", async () => {
    const failure = new TypeError("fetch failed");
    const onConnected = vi.fn();
    const qApi = createHttpQApi({ baseUrl: "http://x", onConnected, fetch: () => Promise.reject(failure) });
    await expect(qApi.getPapers()).rejects.toBe(failure);
    expect(onConnected).not.toHaveBeenCalled();
  });
});
