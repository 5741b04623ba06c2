// @vitest-environment node
/// <reference types="node" />
// The batch archive against a real varnel-server.
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createdId, createHttpQApi, type QApi } from "@/lib/qapi";
import type { JSONContent, QuestionWriteInput } from "@/lib/records";
import { archiveQuestions, BatchArchiveError, progressText, selectedIds } from "./batch-actions";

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

const doc = (text: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

async function create(title: string, extra: Partial<QuestionWriteInput> = {}): Promise<string> {
  const answer = await qApi.createQuestion({
    type: "single_choice",
    title: doc(title),
    answer: null,
    analysis: doc("解析"),
    difficulty: "hard",
    options: [
      { label: "A", value: doc("一"), isAnswer: true },
      { label: "B", value: doc("二"), isAnswer: false },
    ],
    tags: [{ kind: "knowledge", value: "归档测试" }],
    ...extra,
  });
  return createdId(answer, "no id");
}

const statusOf = async (id: string) => (await qApi.getQuestion({ id }))?.status;

describe("archiveQuestions", () => {
  it("archives every question and keeps the rest of each as it was", async () => {
    const ids = [await create("甲"), await create("乙", { type: "short_answer", options: [] })];
    const before = await qApi.getQuestion({ id: ids[0] ?? "" });
    await expect(archiveQuestions(qApi, ids)).resolves.toEqual({ changed: 2, total: 2, skipped: 0 });
    for (const id of ids) expect(await statusOf(id)).toBe("archived");
    const after = await qApi.getQuestion({ id: ids[0] ?? "" });
    expect({ ...after, status: undefined, updatedAt: undefined, revision: undefined }).toEqual({
      ...before,
      status: undefined,
      updatedAt: undefined,
      revision: undefined,
    });
    // The archive is a write of its own.
    expect(after?.revision).toBe((before?.revision ?? 0) + 1);
  });

  it("stops at a question deleted meanwhile: the one before stays archived, the one after untouched", async () => {
    const ids = [await create("一"), await create("二"), await create("三")];
    await qApi.deleteQuestion({ id: ids[1] ?? "" });
    const failure = await archiveQuestions(qApi, ids).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(BatchArchiveError);
    expect(failure).toMatchObject({ archived: 1, total: 3 });
    expect((failure as Error).message).toMatch(/（已归档 1 \/ 3 题）$/);
    expect(await statusOf(ids[0] ?? "")).toBe("archived");
    expect(await statusOf(ids[2] ?? "")).not.toBe("archived");
  });
});

it.each<[{ id?: unknown }[], string[]]>([
  [
    [{ id: "a" }, { id: 3 }, {}, { id: "" }, { id: "b" }],
    ["a", "b"],
  ],
  [[], []],
])("selectedIds(%j) is %j", (rows, expected) => expect(selectedIds(rows)).toEqual(expected));

it.each<[number, number, number, string | undefined, string]>([
  [2, 3, 0, undefined, "（已归档 2 / 3 题）"],
  [1, 3, 2, undefined, "（已归档 1 / 3 题，2 题已被他人修改，未归档）"],
  [0, 1, 1, "已取消归档", "（已取消归档 0 / 1 题，1 题已被他人修改，未取消归档）"],
])("progressText of %i / %i with %i skipped", (changed, total, skipped, done, expected) =>
  expect(progressText({ changed, total, skipped }, done)).toBe(expected),
);
