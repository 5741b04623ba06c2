// @vitest-environment node
/// <reference types="node" />
// Applies and undoes against a real varnel-server: the bank ends up as each step says, a failure part-way
// keeps a working undo for what it wrote, and an undo never overwrites a later edit.
import type { Question } from "@varnel/protocol";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createMediaClient } from "@/lib/media";
import { createdId, createHttpQApi } from "@/lib/qapi";
import { applyProposal, type BankAccess, CHANGED_SINCE_APPLY, undoApply } from "./apply-executor";
import type { TypedProposal } from "./proposal-kinds";
import { type ProposedCategory, proposedCategories } from "./proposed-category";
import type { UndoAction } from "./undo-action";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

// A 1×1 transparent PNG.
const PIXEL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

let server: RunningServer;
let bank: BankAccess;

beforeAll(async () => {
  server = await startServer();
  const token = await signIn(server.url);
  const config = { baseUrl: server.url, token: () => token };
  const media = createMediaClient(config);
  bank = { qApi: createHttpQApi(config), uploadImage: (file) => media.uploadImage(file) };
});

afterAll(async () => {
  await server?.stop();
});

async function applied(proposal: TypedProposal, proposed: ProposedCategory[] = []): Promise<UndoAction> {
  const outcome = await applyProposal(bank, proposal, proposed);
  if (!outcome.ok) throw new Error(outcome.report);
  if (!outcome.undo) throw new Error("no undo recorded");
  return outcome.undo;
}

const newQuestion = (
  id: string,
  title: string,
  categoryId: string,
  images?: { name: string; dataUrl: string }[],
) =>
  ({
    kind: "question",
    payload: {
      id,
      question: {
        type: "single_choice",
        title,
        options: [
          { label: "A", text: "对", isAnswer: true },
          { label: "B", text: "错", isAnswer: false },
        ],
      },
      categoryId,
      difficulty: "medium",
      ...(images ? { images } : {}),
    },
  }) satisfies TypedProposal;

function questionIdOf(undo: UndoAction): string {
  if (undo.kind !== "delete-question") throw new Error(`unexpected undo ${undo.kind}`);
  return undo.questionId;
}

describe("applyProposal and undoApply", () => {
  it("creates a category, files two questions under it, and undoes one of them", async () => {
    const category = {
      kind: "category",
      payload: { id: "p-cat", action: "create", after: { name: "三角函数", description: "必修" } },
    } satisfies TypedProposal;
    const categoryUndo = await applied(category);
    if (categoryUndo.kind !== "delete-category") throw new Error("expected a category undo");
    const categoryId = categoryUndo.categoryId;
    expect((await bank.qApi.getCategories()).find((c) => c.id === categoryId)?.name).toBe("三角函数");

    const first = questionIdOf(
      await applied(newQuestion("p1", "第一题", categoryId, [{ name: "dot.png", dataUrl: PIXEL }])),
    );
    // The second names the category by its proposal, as the model does before the category exists.
    const proposed = proposedCategories([{ id: "p-cat", ...category, state: "applied" }]);
    const secondUndo = await applied(newQuestion("p2", "第二题", "p-cat"), proposed);
    const second = questionIdOf(secondUndo);
    expect((await bank.qApi.getQuestion({ id: second }))?.categoryId).toBe(categoryId);

    const stored = await bank.qApi.getQuestion({ id: first });
    expect(stored).toMatchObject({ categoryId, difficulty: "medium", answer: { type: "doc" } });
    const image = stored?.title.content?.at(-1);
    expect(image?.type).toBe("image");
    expect(String(image?.attrs?.src)).not.toBe("");

    expect(await undoApply(bank, secondUndo)).toEqual({ ok: true });
    expect(await bank.qApi.getQuestion({ id: second }).catch(() => undefined)).toBeUndefined();
    expect(await bank.qApi.getQuestion({ id: first })).toBeDefined();
  });

  it("refuses to undo a question change after the question was edited behind its back", async () => {
    const id = createdId(
      await bank.qApi.createQuestion({
        type: "short_answer",
        title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "原题" }] }] },
        answer: null,
        analysis: null,
      }),
      "no id",
    );
    const undo = await applied({
      kind: "question-update",
      payload: {
        id: "p-upd",
        questionId: id,
        title: "原题",
        before: { categoryId: null, difficulty: null },
        after: { categoryId: null, difficulty: "hard" },
      },
    });
    // Someone else edits it; repeat until the clock has moved on from the apply's stamp.
    let now: Question | undefined;
    for (let i = 0; i < 5 && now?.updatedAt === undefined; i++) {
      await bank.qApi.updateQuestion({
        id,
        type: "short_answer",
        title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "题干" }] }] },
        answer: null,
        analysis: null,
        difficulty: "easy",
      });
      const read = await bank.qApi.getQuestion({ id });
      if (read && (read.revision !== undo.revision || read.updatedAt !== undo.updatedAt)) now = read;
    }
    expect(await undoApply(bank, undo)).toEqual({ ok: false, message: CHANGED_SINCE_APPLY });
    expect((await bank.qApi.getQuestion({ id }))?.difficulty).toBe("easy");
  });

  it("reports what a paper apply wrote before it failed and keeps an undo that removes it", async () => {
    const kept = createdId(
      await bank.qApi.createQuestion({
        type: "short_answer",
        title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "题干" }] }] },
        answer: null,
        analysis: null,
      }),
      "no id",
    );
    const outcome = await applyProposal(bank, {
      kind: "paper",
      payload: {
        id: "p-paper",
        paper: { title: "半成品卷" },
        sectionTitle: "一、选择题",
        questions: [
          { id: kept, type: "short_answer", title: "有" },
          { id: "no-such-question", type: "short_answer", title: "无" },
        ],
      },
    });
    if (outcome.ok) throw new Error("the apply should fail on the missing question");
    expect(outcome.written).toEqual(["新建试卷", "新建题块", "加入题目"]);
    expect(outcome.report).toMatch(/^已写入 3 步：新建试卷、新建题块、加入题目（可撤销）/);
    const undo = outcome.undo;
    if (undo?.kind !== "delete-paper") throw new Error("expected a paper undo");
    expect(
      (await bank.qApi.getPaper({ id: undo.paperId }))?.sections[0]?.items.map((i) => i.questionId),
    ).toEqual([kept]);

    expect(await undoApply(bank, undo)).toEqual({ ok: true });
    expect((await bank.qApi.getPapers()).some((paper) => paper.id === undo.paperId)).toBe(false);
    expect(await bank.qApi.getQuestion({ id: kept })).toBeDefined();
  });

  it("deletes questions, and its undo creates them again as new questions", async () => {
    const ids = await Promise.all(
      ["甲", "乙"].map(async (text) =>
        createdId(
          await bank.qApi.createQuestion({
            type: "short_answer",
            title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] },
            answer: null,
            analysis: null,
            tags: [{ kind: "knowledge", value: "删除测试" }],
          }),
          "no id",
        ),
      ),
    );
    const undo = await applied({
      kind: "question-delete",
      payload: {
        id: "p-del",
        questions: ids.map((id) => ({ id, title: id, type: "short_answer" as const })),
      },
    });
    for (const id of ids) expect(await bank.qApi.getQuestion({ id }).catch(() => undefined)).toBeUndefined();
    expect(await undoApply(bank, undo)).toEqual({ ok: true });
    const page = await bank.qApi.listQuestions({ page: 1, pageSize: 100 });
    const restored = page.data.filter((q) => q.tags?.some((tag) => tag.value === "删除测试"));
    const titles = restored.map((q) => q.title.content?.[0]?.content?.[0]?.text).sort();
    expect(titles).toEqual(["乙", "甲"].sort());
    expect(restored.some((q) => ids.includes(q.id))).toBe(false);
  });

  it("rebuilds a paper's sections from a change, placing a repeated question once, and deletes it keeping questions", async () => {
    const ids: string[] = [];
    for (const text of ["一", "二"]) {
      ids.push(
        createdId(
          await bank.qApi.createQuestion({
            type: "short_answer",
            title: {
              type: "doc",
              content: [{ type: "paragraph", content: [{ type: "text", text: "题干" }] }],
            },
            answer: null,
            analysis: null,
            difficulty: "easy",
            tags: [{ kind: "source", value: text }],
          }),
          "no id",
        ),
      );
    }
    const [a = "", b = ""] = ids;
    const created = await applied({
      kind: "paper",
      payload: {
        id: "p-new",
        paper: { title: "旧结构" },
        sectionTitle: "甲",
        questions: [{ id: a, type: "short_answer", title: "一" }],
      },
    });
    if (created.kind !== "delete-paper") throw new Error("expected a paper undo");
    const paperId = created.paperId;
    const change = await applyProposal(bank, {
      kind: "paper-update",
      payload: {
        id: "p-upd-paper",
        paperId,
        title: "旧结构",
        before: { title: "旧结构", sections: [{ title: "甲", items: [{ score: 0 }] }] },
        after: {
          title: "新结构",
          timeLimit: 45,
          sections: [
            {
              title: "乙",
              description: "说明",
              items: [
                { questionId: b, score: 5 },
                { questionId: b, score: 6 },
              ],
            },
            { title: "丙", items: [{ questionId: a, score: 3 }] },
          ],
        },
      },
    });
    expect(change).toEqual({ ok: true });
    const paper = await bank.qApi.getPaper({ id: paperId });
    expect(paper).toMatchObject({ title: "新结构", timeLimit: 45 });
    expect(
      paper?.sections.map((s) => [s.title, s.description ?? "", s.items.map((i) => [i.questionId, i.score])]),
    ).toEqual([
      ["乙", "说明", [[b, 5]]],
      ["丙", "", [[a, 3]]],
    ]);

    expect(
      await applyProposal(bank, {
        kind: "paper-update",
        payload: {
          id: "p-del-paper",
          paperId,
          title: "新结构",
          delete: true,
          before: { title: "新结构", sections: [] },
          after: { title: "新结构", sections: [] },
        },
      }),
    ).toEqual({ ok: true });
    expect((await bank.qApi.getPapers()).some((p) => p.id === paperId)).toBe(false);
    for (const id of ids) expect(await bank.qApi.getQuestion({ id })).toBeDefined();
  });
});
