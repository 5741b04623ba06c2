// @vitest-environment node
/// <reference types="node" />
// Saving drafts against a real varnel-server: the chosen drafts become questions one after the other, a
// failing create is marked with its message, the rest still save, and a saved draft is never written twice.
import type { SkillDraft } from "@varnel/protocol";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createdId, createHttpQApi, type QApi } from "@/lib/qapi";
import type { DraftReview } from "./draft-record";
import { runDraftSave, type SaveProgress, saveReport } from "./draft-save";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

let server: RunningServer;
let api: QApi;

beforeAll(async () => {
  server = await startServer();
  const token = await signIn(server.url);
  api = createHttpQApi({ baseUrl: server.url, token: () => token });
});

afterAll(async () => {
  await server?.stop();
});

const draft = (id: string, title: string): SkillDraft => ({
  id,
  question: {
    type: "single_choice",
    title,
    options: [
      { label: "A", text: "对", isAnswer: true },
      { label: "B", text: "错", isAnswer: false },
    ],
  },
  issues: [{ code: "needs_review", severity: "error", message: "请核对答案" }],
  source: { documentName: "讲义", paragraphs: [0, 2], page: 1 },
});

async function questionsIn(categoryId: string): Promise<number> {
  const page = await api.listQuestions({ page: 1, pageSize: 50, filters: { categoryId } });
  return page.total;
}

describe("saving drafts", () => {
  it("creates each chosen draft in order with progress, and skips drafts saved before", async () => {
    const kept = createdId(await api.createCategory({ name: "草稿保存-保留" }), "no category id");
    const review: DraftReview = {
      drafts: [draft("d1", "第一题"), draft("d2", "第二题"), draft("d3", "第三题")],
      edits: {},
      excluded: [],
      saved: {},
      categoryId: kept,
      difficulty: "easy",
    };
    const progress: SaveProgress[] = [];
    const first = await runDraftSave(
      review,
      (body) => api.createQuestion(body),
      (step) => progress.push(step),
    );
    expect(first).toMatchObject({ savedCount: 3, failedCount: 0 });
    expect(progress).toEqual([
      { done: 1, total: 3 },
      { done: 2, total: 3 },
      { done: 3, total: 3 },
    ]);
    expect(await questionsIn(kept)).toBe(3);

    // The same run saved again writes nothing new.
    const again = await runDraftSave({ ...review, saved: first.saved }, (body) => api.createQuestion(body));
    expect(again).toMatchObject({ savedCount: 0, failedCount: 0 });
    expect(await questionsIn(kept)).toBe(3);
  });

  it("marks the drafts failed once their category is deleted part-way, keeping the first one saved", async () => {
    const doomed = createdId(await api.createCategory({ name: "草稿保存-中途删除" }), "no category id");
    const review: DraftReview = {
      drafts: [draft("d1", "先保存的题"), draft("d2", "会失败的题"), draft("d3", "另一道会失败的题")],
      edits: {},
      excluded: [],
      saved: {},
      categoryId: doomed,
      difficulty: "none",
    };
    let creates = 0;
    const result = await runDraftSave(review, async (body) => {
      const created = await api.createQuestion(body);
      creates += 1;
      // Someone else deletes the category right after the first question lands in it.
      if (creates === 1) await api.deleteCategory({ id: doomed });
      return created;
    });
    expect(result).toMatchObject({ savedCount: 1, failedCount: 2 });
    expect(result.saved.d1).toEqual({ status: "saved" });
    for (const id of ["d2", "d3"]) {
      expect(result.saved[id]?.status).toBe("failed");
      expect(result.saved[id]?.message).toBeTruthy();
    }
    expect(saveReport(result, doomed)).toBe(
      "已保存 1 题，2 题失败。失败的题目仍保留在下方，可修正后再次保存。",
    );
  });
});
