// @vitest-environment node
/// <reference types="node" />
// The real HTTP QApi against a running varnel-server: every operation of the bank, and a 401 signing out.

import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createHttpQApi, type QApi, QApiError } from "@/lib/qapi";
import { type JSONContent, type Question, type QuestionWriteInput, questionToWrite } from "@/lib/records";

// The server under test may be a sanitizer build; give each case room without slowing passing ones.
vi.setConfig({ testTimeout: 20_000, hookTimeout: 60_000 });

const doc = (text: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

let server: RunningServer;
let token: string | null = null;
let qApi: QApi;
const onUnauthorized = vi.fn();
const onConnected = vi.fn();

beforeAll(async () => {
  server = await startServer();
  token = await signIn(server.url);
  qApi = createHttpQApi({ baseUrl: `${server.url}/`, token: () => token, onUnauthorized, onConnected });
});

afterAll(async () => {
  await server?.stop();
});

function choiceQuestion(stem: string, categoryId: string | null, extra: Partial<QuestionWriteInput> = {}) {
  return {
    type: "single_choice",
    title: doc(stem),
    answer: null,
    analysis: doc("因为"),
    categoryId,
    difficulty: "easy",
    options: [
      { label: "A", value: doc("甲"), isAnswer: true },
      { label: "B", value: doc("乙"), isAnswer: false },
    ],
    tags: [{ kind: "knowledge", value: "函数" }],
    ...extra,
  } satisfies QuestionWriteInput;
}

async function failure(call: Promise<unknown>): Promise<QApiError> {
  const error = await call.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(QApiError);
  return error as QApiError;
}

describe("categories", () => {
  it("creates, reads, renames, reorders and deletes", async () => {
    const math = await qApi.createCategory({ name: "数学", description: "", sortOrder: 2 });
    const algebra = await qApi.createCategory({ name: "代数", parentId: math.id });
    const physics = await qApi.createCategory({ name: "物理", sortOrder: 1 });
    expect(typeof math.id).toBe("string");

    let categories = await qApi.getCategories();
    expect(categories.find((c) => c.id === algebra.id)).toMatchObject({ name: "代数", parentId: math.id });

    await qApi.updateCategory({ id: algebra.id, name: "代数与函数" });
    await qApi.reorderCategories([
      { id: math.id, sortOrder: 0 },
      { id: physics.id, sortOrder: 5 },
    ]);
    categories = await qApi.getCategories();
    expect(categories.find((c) => c.id === algebra.id)?.name).toBe("代数与函数");
    expect(categories.find((c) => c.id === physics.id)?.sortOrder).toBe(5);

    const loop = await failure(qApi.updateCategory({ id: math.id, parentId: algebra.id }));
    expect(loop.code).toBe("conflict");
    expect(loop.message).not.toBe("");

    await qApi.deleteCategory({ id: physics.id });
    categories = await qApi.getCategories();
    expect(categories.some((c) => c.id === physics.id)).toBe(false);
  });
});

describe("questions and tags", () => {
  it("creates, reads, lists with filters, updates and deletes", async () => {
    const parent = await qApi.createCategory({ name: "语文" });
    const child = await qApi.createCategory({ name: "古诗", parentId: parent.id });
    const created = await qApi.createQuestion(choiceQuestion("床前明月光的作者是谁", child.id));
    const plain = await qApi.createQuestion({
      type: "short_answer",
      title: doc("简述光合作用"),
      answer: doc("略"),
      analysis: null,
      categoryId: null,
      difficulty: "hard",
    });

    const read = await qApi.getQuestion({ id: created.id });
    expect(read).toMatchObject({
      id: created.id,
      type: "single_choice",
      categoryId: child.id,
      categoryName: "古诗",
      difficulty: "easy",
      tags: [{ kind: "knowledge", value: "函数" }],
    });
    expect(read?.options?.map((o) => [o.label, o.isAnswer === true])).toEqual([
      ["A", true],
      ["B", false],
    ]);

    const bySubtree = await qApi.listQuestions({ page: 1, pageSize: 10, filters: { categoryId: parent.id } });
    expect(bySubtree.total).toBe(1);
    expect(bySubtree.data.map((q) => q.id)).toEqual([created.id]);

    const uncategorised = await qApi.listQuestions({
      page: 1,
      pageSize: 10,
      filters: { categoryId: "null" },
    });
    expect(uncategorised.data.map((q) => q.id)).toContain(plain.id);
    expect(uncategorised.data.map((q) => q.id)).not.toContain(created.id);

    const twoTypes = await qApi.listQuestions({
      page: 1,
      pageSize: 1,
      filters: { type: "single_choice,short_answer" },
      sort: { field: "updatedAt", order: "desc" },
    });
    expect(twoTypes.total).toBeGreaterThanOrEqual(2);
    expect(twoTypes.data).toHaveLength(1);

    const byTag = await qApi.listQuestions({ page: 1, pageSize: 10, filters: { tags: ["函数"] } });
    expect(byTag.data.map((q) => q.id)).toContain(created.id);

    await qApi.updateQuestion({
      ...choiceQuestion("床前明月光的作者", child.id),
      id: created.id,
      status: "archived",
    });
    const active = await qApi.listQuestions({ page: 1, pageSize: 10, filters: { categoryId: parent.id } });
    expect(active.total).toBe(0);
    const archived = await qApi.listQuestions({
      page: 1,
      pageSize: 10,
      filters: { categoryId: parent.id, status: "archived" },
    });
    expect(archived.data.map((q) => q.id)).toEqual([created.id]);

    await qApi.deleteQuestion({ id: plain.id });
    expect((await failure(qApi.getQuestion({ id: plain.id }))).code).toBe("not_found");
  });

  it("renames and deletes tags across questions, and deletes in a batch", async () => {
    const first = await qApi.createQuestion(
      choiceQuestion("甲题", null, { tags: [{ kind: "source", value: "期中" }] }),
    );
    const second = await qApi.createQuestion(
      choiceQuestion("乙题", null, { tags: [{ kind: "source", value: "期中" }] }),
    );

    const tags = await qApi.getQuestionTags();
    expect(tags).toContainEqual({ kind: "source", value: "期中", count: 2 });

    expect(await qApi.renameQuestionTag({ kind: "source", value: "期中", to: "期末" })).toEqual(
      expect.objectContaining({ updated: 2 }),
    );
    expect((await qApi.getQuestion({ id: first.id }))?.tags).toContainEqual({
      kind: "source",
      value: "期末",
    });
    expect(await qApi.deleteQuestionTag({ kind: "source", value: "期末" })).toEqual(
      expect.objectContaining({ updated: 2 }),
    );
    expect((await qApi.getQuestionTags()).some((t) => t.kind === "source" && t.value === "期末")).toBe(false);

    await qApi.batchDeleteQuestions({ ids: [first.id, second.id] });
    expect((await failure(qApi.getQuestion({ id: second.id }))).code).toBe("not_found");
  });

  it("sends an id holding a slash or spaces inside one path segment", async () => {
    const error = await failure(qApi.getQuestion({ id: "a/b c" }));
    expect(error).toMatchObject({ code: "not_found", status: 404 });
  });

  it("writes a stored question back unchanged from questionToWrite, sub-question explanations included", async () => {
    const created = await qApi.createQuestion({
      type: "composite",
      title: doc("阅读材料"),
      answer: null,
      analysis: doc("总解析"),
      categoryId: null,
      difficulty: "hard",
      status: "draft",
      tags: [{ kind: "source", value: "期中" }],
      subQuestions: [
        {
          type: "single_choice",
          title: doc("小题一"),
          answer: null,
          analysis: doc("解析一"),
          options: [
            { label: "A", value: doc("甲"), isAnswer: true },
            { label: "B", value: doc("乙") },
          ],
        },
        { type: "short_answer", title: doc("小题二"), answer: doc("答二"), analysis: null },
      ],
    });
    const stored = (await qApi.getQuestion({ id: created.id })) as Question;
    const { updatedAt: _updated, ...before } = stored;

    await qApi.updateQuestion(questionToWrite(stored));
    const { updatedAt: _again, ...after } = (await qApi.getQuestion({ id: created.id })) as Question;
    // The differences: a question without an option list is written back with an empty one, and the
    // write is a revision of its own.
    expect(after).toEqual({
      ...before,
      options: before.options ?? [],
      revision: (before.revision ?? 0) + 1,
    });
    expect(after.subQuestions?.map((sub) => sub.analysis ?? sub.content ?? null)).toEqual([
      doc("解析一"),
      null,
    ]);

    await qApi.updateQuestion({ ...questionToWrite(stored), status: "archived" });
    const archived = (await qApi.getQuestion({ id: created.id })) as Question;
    expect(archived).toMatchObject({ status: "archived", subQuestions: stored.subQuestions });
  });

  it("refuses a question whose stem is not a document", async () => {
    const error = await failure(qApi.createQuestion({ ...choiceQuestion("x", null), title: null as never }));
    expect(error.code).toBe("invalid_input");
    expect(error.message).not.toBe("");
  });
});

describe("papers", () => {
  it("builds a paper out of sections and items", async () => {
    const question = await qApi.createQuestion(choiceQuestion("组卷题", null));
    const other = await qApi.createQuestion(choiceQuestion("组卷题二", null));
    const paper = await qApi.createPaper({ title: "期中考试", timeLimit: 90 });
    expect((await qApi.getPapers()).find((p) => p.id === paper.id)).toMatchObject({ title: "期中考试" });

    await qApi.updatePaper({ id: paper.id, title: "期中考试（修订）", totalScore: 100 });
    const one = await qApi.createPaperSection({ paperId: paper.id, title: "选择题" });
    const two = await qApi.createPaperSection({ paperId: paper.id });
    await qApi.updatePaperSection({ id: two.id, description: "每题 5 分" });
    await qApi.addPaperItem({ sectionId: one.id, questionId: question.id, score: 5 });
    await qApi.addPaperItem({ sectionId: one.id, questionId: other.id });

    let detail = await qApi.getPaper({ id: paper.id });
    expect(detail).toMatchObject({ title: "期中考试（修订）", totalScore: 100, timeLimit: 90 });
    expect(detail?.sections.map((s) => s.title)).toEqual(["选择题", "新题块"]);
    const items = detail?.sections[0]?.items ?? [];
    expect(items.map((i) => [i.questionId, i.score ?? 0])).toEqual([
      [question.id, 5],
      [other.id, 0],
    ]);
    expect(items[0]?.question.id).toBe(question.id);

    expect(detail?.sections[1]?.description).toBe("每题 5 分");

    const [firstItem, secondItem] = items.map((i) => i.id);
    await qApi.reorderPaperItems({ itemIds: [secondItem ?? "", firstItem ?? ""] });
    detail = await qApi.getPaper({ id: paper.id });
    expect(detail?.sections[0]?.items.map((i) => i.id)).toEqual([secondItem, firstItem]);
    await qApi.updatePaperItem({ id: firstItem ?? "", score: 8, sectionId: two.id });
    await qApi.reorderPaperSections({ sectionIds: [two.id, one.id] });
    detail = await qApi.getPaper({ id: paper.id });
    expect(detail?.sections.map((s) => s.id)).toEqual([two.id, one.id]);
    expect(detail?.sections[0]?.items.map((i) => [i.id, i.score])).toEqual([[firstItem, 8]]);
    expect(detail?.sections[1]?.items.map((i) => i.id)).toEqual([secondItem]);

    await qApi.deletePaperItem({ id: secondItem ?? "" });
    await qApi.deletePaperSection({ id: one.id });
    detail = await qApi.getPaper({ id: paper.id });
    expect(detail?.sections.map((s) => s.id)).toEqual([two.id]);

    await qApi.deletePaper({ id: paper.id, deleteRelatedQuestions: "false" });
    expect((await failure(qApi.getPaper({ id: paper.id }))).code).toBe("not_found");
    expect((await qApi.getQuestion({ id: question.id }))?.id).toBe(question.id);
  });

  it("imports a paper and deletes it with its questions", async () => {
    const imported = await qApi.importPaper({
      title: "导入试卷",
      sections: [
        {
          title: "一、选择题",
          questions: [
            {
              type: "single_choice",
              title: doc("1+1=?"),
              answer: null,
              analysis: null,
              options: [
                { label: "A", value: doc("2"), isAnswer: true },
                { label: "B", value: null },
              ],
            },
          ],
        },
        {
          title: "二、综合题",
          questions: [
            {
              type: "composite",
              title: doc("阅读材料"),
              answer: null,
              analysis: null,
              subQuestions: [
                { type: "short_answer", title: doc("小题"), answer: doc("答"), analysis: doc("析") },
              ],
            },
          ],
        },
      ],
    });
    expect(typeof imported.paperId).toBe("string");

    const detail = await qApi.getPaper({ id: imported.paperId });
    expect(detail?.sections.map((s) => s.title)).toEqual(["一、选择题", "二、综合题"]);
    const composite = detail?.sections[1]?.items[0]?.question;
    expect(composite?.subQuestions?.[0]?.analysis ?? composite?.subQuestions?.[0]?.content).toEqual(
      doc("析"),
    );

    const questionIds = detail?.sections.flatMap((s) => s.items.map((i) => i.questionId)) ?? [];
    expect(questionIds).toHaveLength(2);
    await qApi.deletePaper({ id: imported.paperId, deleteRelatedQuestions: "true" });
    for (const id of questionIds) expect((await failure(qApi.getQuestion({ id }))).code).toBe("not_found");
  });
});

describe("authorisation", () => {
  it("signals a working connection on every answer", () => {
    expect(onConnected).toHaveBeenCalled();
  });

  it("signs out on a 401 and still fails the call", async () => {
    const held = token;
    token = "not-a-valid-token";
    try {
      onUnauthorized.mockClear();
      const error = await failure(qApi.getCategories());
      expect(error).toMatchObject({ code: "unauthorized", status: 401, isAuthError: true });
      expect(onUnauthorized).toHaveBeenCalledTimes(1);

      token = null;
      expect((await failure(qApi.createPaper({ title: "x" }))).code).toBe("unauthorized");
      expect(onUnauthorized).toHaveBeenCalledTimes(2);
    } finally {
      token = held;
    }
  });
});
