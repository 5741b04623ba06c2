// @vitest-environment node
/// <reference types="node" />
// Creating a paper from the cart against a real varnel-server, and the form and toast rules around it.
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createdId, createHttpQApi, type QApi } from "@/lib/qapi";
import {
  type CreateForm,
  type CreateOutcome,
  canCreate,
  createPaperArgs,
  createPaperFromCart,
  formOnOpen,
  INITIAL_FORM,
  outcomeToast,
} from "./create-paper";

// The server under test may be a sanitizer build.
vi.setConfig({ testTimeout: 20_000, hookTimeout: 60_000 });

let server: RunningServer;
let qApi: QApi;

beforeAll(async () => {
  server = await startServer();
  const token = await signIn(server.url);
  qApi = createHttpQApi({ baseUrl: server.url, token: () => token });
});

afterAll(async () => {
  await server?.stop();
});

async function questions(count: number): Promise<string[]> {
  const ids: string[] = [];
  for (let i = 1; i <= count; i++) {
    const answer = await qApi.createQuestion({
      type: "short_answer",
      title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: `题${i}` }] }] },
      answer: null,
      analysis: null,
      difficulty: "easy",
    });
    ids.push(createdId(answer, "no id"));
  }
  return ids;
}

async function paperItems(paperId: string) {
  const paper = await qApi.getPaper({ id: paperId });
  return paper?.sections.map((s) => ({ title: s.title, items: s.items.map((i) => [i.questionId, i.score]) }));
}

const form = (patch: Partial<CreateForm> = {}): CreateForm => ({ ...INITIAL_FORM, name: "单元卷", ...patch });

describe("createPaperFromCart", () => {
  it("puts every question into one section 试题 in cart order, without scores", async () => {
    const ids = (await questions(3)).reverse();
    const outcome = await createPaperFromCart(qApi, form({ description: "  范围  " }), ids);
    expect(outcome).toMatchObject({ kind: "created", title: "单元卷", added: 3 });
    const paperId = (outcome as { paperId: string }).paperId;
    expect(await paperItems(paperId)).toEqual([{ title: "试题", items: ids.map((id) => [id, null]) }]);
    const paper = await qApi.getPaper({ id: paperId });
    expect(paper).toMatchObject({ description: "范围", timeLimit: 120, totalScore: 100 });
  });

  it("stops at the first question that cannot be added and reports how far it got", async () => {
    const ids = await questions(5);
    await qApi.deleteQuestion({ id: ids[2] ?? "" });
    const outcome = await createPaperFromCart(qApi, form(), ids);
    expect(outcome).toMatchObject({ kind: "partial", added: 2, total: 5 });
    const paperId = (outcome as { paperId: string }).paperId;
    expect(await paperItems(paperId)).toEqual([
      { title: "试题", items: ids.slice(0, 2).map((id) => [id, null]) },
    ]);
  });

  it("reports a refused paper with the server's message and creates nothing", async () => {
    const before = (await qApi.getPapers()).length;
    const signedOut = createHttpQApi({ baseUrl: server.url, token: () => "not-a-token" });
    const outcome = await createPaperFromCart(signedOut, form(), await questions(1));
    expect(outcome.kind).toBe("failed");
    expect((outcome as { message: string }).message).not.toBe("");
    expect((await qApi.getPapers()).length).toBe(before);
  });
});

describe("the create form", () => {
  it.each<[Partial<CreateForm>, object]>([
    [{}, { title: "单元卷", timeLimit: 120, totalScore: 100 }],
    [
      { timeLimit: "", totalScore: "abc" },
      { title: "单元卷", timeLimit: 0, totalScore: 0 },
    ],
    [
      { timeLimit: "45.9", totalScore: "08" },
      { title: "单元卷", timeLimit: 45, totalScore: 8 },
    ],
    [
      { name: "  期中  ", description: " 第一章 " },
      { title: "期中", description: "第一章", timeLimit: 120, totalScore: 100 },
    ],
  ])("%j is sent as %j", (patch, args) => {
    expect(createPaperArgs(form(patch))).toEqual(args);
  });

  it.each([
    ["", "新建试卷"],
    ["   ", "新建试卷"],
    ["期末卷", "期末卷"],
  ])("opening with the name %j shows %j", (name, shown) => {
    expect(formOnOpen(form({ name })).name).toBe(shown);
  });

  it.each<[string, number, boolean, boolean]>([
    ["卷", 1, false, true],
    ["  ", 1, false, false],
    ["卷", 0, false, false],
    ["卷", 1, true, false],
  ])("name %j, cart %i, creating %s: can create %s", (name, size, creating, allowed) => {
    expect(canCreate(form({ name }), size, creating)).toBe(allowed);
  });
});

it.each<[CreateOutcome, string, string]>([
  [{ kind: "created", paperId: "p", title: "卷一", added: 3 }, "success", "已创建试卷「卷一」，共 3 道题"],
  [
    { kind: "partial", paperId: "p", added: 2, total: 5, message: "题目不存在" },
    "error",
    "试卷已创建，但只加入了 2/5 道题：题目不存在。请到试卷里补充剩余题目。",
  ],
  [{ kind: "failed", message: "创建试卷失败" }, "error", "创建试卷失败"],
])("reports %j", (outcome, tone, text) => {
  expect(outcomeToast(outcome)).toEqual({ tone, text });
});
