// Payload checks, the draft conversion, apply and undo plans of every kind, and the category order rule.
import type { PaperDetail, Question, QuestionUpdateProposal } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { draftToQuestion } from "../drafts/draft-question";
import { blockedByOrderRule } from "../transcript/order-rule";
import type { ProposalItem, TranscriptItem } from "../transcript/transcript";
import {
  MISSING_TARGET,
  PAPER_GONE,
  planCategory,
  planNewPaper,
  planNewQuestion,
  planPaperUpdate,
  planQuestionDelete,
  planQuestionUpdate,
  planUndo,
  QUESTION_GONE,
} from "./apply-plan";
import { batchItems } from "./chat-batch";
import { decodeDataUrl } from "./images";
import { checkPayload } from "./payload-checks";
import { bulkBars, pendingRows } from "./pending-rows";
import {
  categoryGone,
  categoryNotApplied,
  createdCategoryId,
  proposedCategories,
  proposedCategoryNamed,
  transcriptEntries,
} from "./proposed-category";

const p = (text: string) => ({ type: "paragraph", content: [{ type: "text", text }] });
const doc = (...lines: string[]) => ({ type: "doc", content: lines.map(p) });
const EMPTY = { type: "doc", content: [] };

const stored: Question = {
  id: "q1",
  type: "single_choice",
  title: { type: "doc", content: [p("旧题干"), { type: "image", attrs: { src: "/media/a.png" } }] },
  answer: doc("A"),
  analysis: null,
  options: [
    { label: "A", value: doc("一") },
    { label: "B", isAnswer: true },
  ],
  categoryId: "c1",
  difficulty: "easy",
  createdAt: "t0",
  updatedAt: "t1",
};

describe("checkPayload", () => {
  it.each([
    ["category", { id: "p", action: "create", after: { name: "函数" } }, true],
    ["category", { id: "p", action: "create", after: {} }, false],
    ["category", { action: "create", after: { name: "函数" } }, false],
    ["question", { id: "p", question: { type: "short_answer", title: "题" } }, true],
    ["question", { id: "p", question: { type: "short_answer" } }, false],
    ["question", { id: "p", question: { type: "short_answer", title: "x" }, images: [{ name: "a" }] }, false],
    [
      "question-update",
      { id: "p", questionId: "q", title: "t", before: {}, after: { categoryId: null } },
      true,
    ],
    [
      "question-update",
      { id: "p", questionId: "q", title: "t", before: {}, after: {}, content: { changed: ["stem"] } },
      false,
    ],
    ["question-delete", { id: "p", questions: [{ id: "q", title: "t", type: "short_answer" }] }, true],
    ["question-delete", { id: "p", questions: [{ title: "t" }] }, false],
    ["paper", { id: "p", paper: { title: "卷" }, sectionTitle: "一", questions: [] }, true],
    ["paper", { id: "p", paper: { title: "卷" }, questions: [] }, false],
    [
      "paper-update",
      {
        id: "p",
        paperId: "x",
        title: "卷",
        before: { title: "卷", sections: [] },
        after: { title: "卷", sections: [{ title: "一", items: [{ questionId: "q", score: 2 }] }] },
      },
      true,
    ],
    [
      "paper-update",
      {
        id: "p",
        paperId: "x",
        title: "卷",
        before: { title: "卷", sections: [] },
        after: { title: "卷", sections: [{ title: "一", items: [{ score: 2 }] }] },
      },
      false,
    ],
  ] as const)("%s %j accepted: %s", (kind, payload, ok) => {
    const check = checkPayload(kind, payload);
    expect(check.ok).toBe(ok);
    if (!check.ok) expect(check.message).toMatch(/^提议内容不完整或格式不对/);
  });
});

describe("draftToQuestion", () => {
  it("writes the marked labels as the answer and every option text as one paragraph", () => {
    const { question, issues } = draftToQuestion(
      {
        type: "multiple_choice",
        title: "  第一行 \r\n\n 第二行  ",
        options: [
          { label: " A ", text: "甲", isAnswer: true },
          { label: "B", text: "", isAnswer: false },
          { label: "C", text: "丙", isAnswer: true },
        ],
        answer: "ignored",
      },
      "c1",
      "hard",
    );
    expect(issues).toEqual([]);
    expect(question).toEqual({
      type: "multiple_choice",
      title: doc("第一行", "第二行"),
      answer: doc("AC"),
      analysis: null,
      options: [
        { label: "A", value: doc("甲"), isAnswer: true },
        { label: "B", value: EMPTY, isAnswer: false },
        { label: "C", value: doc("丙"), isAnswer: true },
      ],
      categoryId: "c1",
      difficulty: "hard",
    });
  });

  it("keeps other types' answer, converts parts with the same category, and leaves no category absent", () => {
    const { question } = draftToQuestion(
      { type: "composite", title: "", subQuestions: [{ type: "short_answer", title: "小题", answer: "答" }] },
      null,
      "easy",
    );
    expect(question).toEqual({
      type: "composite",
      title: EMPTY,
      answer: null,
      analysis: null,
      difficulty: "easy",
      subQuestions: [
        { type: "short_answer", title: doc("小题"), answer: doc("答"), analysis: null, difficulty: "easy" },
      ],
    });
  });

  it.each([
    ["an unknown type", { type: "essay", title: "x" }, undefined, "type"],
    ["an unknown difficulty", { type: "short_answer", title: "x" }, "extreme", "difficulty"],
  ])("reports %s as a schema error with its path", (_name, draft, difficulty, path) => {
    const { issues } = draftToQuestion(draft, undefined, difficulty);
    expect(issues[0]).toMatchObject({ code: "schema_error", severity: "error", path });
    expect(issues[0]?.message).toMatch(/^转换后的题目不符合题库契约：/);
  });
});

describe("apply plans", () => {
  it("creates a category and undoes by deleting it; a change needs its target", () => {
    expect(planCategory({ id: "p", action: "create", after: { name: "函数", parentId: "c0" } })).toEqual({
      steps: [
        {
          op: "createCategory",
          args: { name: "函数", description: undefined, parentId: "c0", sortOrder: undefined },
        },
      ],
      undo: { kind: "delete-category", categoryId: { ref: 0 } },
    });
    expect(planCategory({ id: "p", action: "update", after: { name: "新" }, target: { id: "c9" } })).toEqual({
      steps: [
        {
          op: "updateCategory",
          args: { id: "c9", name: "新", description: undefined, parentId: undefined, sortOrder: undefined },
        },
      ],
    });
    expect(() => planCategory({ id: "p", action: "update", after: { name: "新" } })).toThrow(MISSING_TARGET);
  });

  it("creates a paper, its one section and its items without scores, leaving zero values out", () => {
    const plan = planNewPaper({
      id: "p",
      paper: { title: "卷", description: "", timeLimit: 0, totalScore: 100 },
      sectionTitle: "一",
      questions: [
        { id: "q1", type: "short_answer", title: "a" },
        { id: "q2", type: "short_answer", title: "b" },
      ],
    });
    expect(plan.steps).toEqual([
      { op: "createPaper", args: { title: "卷", totalScore: 100 } },
      { op: "createPaperSection", args: { paperId: { ref: 0 }, title: "一" } },
      { op: "addPaperItem", args: { sectionId: { ref: 1 }, questionId: "q1" } },
      { op: "addPaperItem", args: { sectionId: { ref: 1 }, questionId: "q2" } },
    ]);
    expect(plan.undo).toEqual({ kind: "delete-paper", paperId: { ref: 0 } });
  });

  const paperChange = (extra: object = {}) => ({
    id: "p",
    paperId: "x",
    title: "卷",
    before: { title: "卷", sections: [] },
    after: {
      title: "新卷",
      timeLimit: 0,
      sections: [
        {
          title: "一",
          description: "说明",
          items: [
            { questionId: "q1", score: 2 },
            { questionId: "q1", score: 3 },
            { questionId: "q2", score: 4 },
          ],
        },
      ],
    },
    ...extra,
  });
  const current = { id: "x", sections: [{ id: "s1" }, { id: "s2" }] } as unknown as PaperDetail;

  it("rebuilds a paper's sections, placing a repeated question once; deletes a paper keeping its questions", () => {
    expect(planPaperUpdate(paperChange(), current)).toEqual({
      steps: [
        { op: "updatePaper", args: { id: "x", title: "新卷", timeLimit: 0 } },
        { op: "deletePaperSection", args: { id: "s1" } },
        { op: "deletePaperSection", args: { id: "s2" } },
        { op: "createPaperSection", args: { paperId: "x", title: "一" } },
        { op: "updatePaperSection", args: { id: { ref: 3 }, description: "说明" } },
        { op: "addPaperItem", args: { sectionId: { ref: 3 }, questionId: "q1", score: 2 } },
        { op: "addPaperItem", args: { sectionId: { ref: 3 }, questionId: "q2", score: 4 } },
      ],
    });
    expect(planPaperUpdate(paperChange({ delete: true }), undefined)).toEqual({
      steps: [{ op: "deletePaper", args: { id: "x", deleteRelatedQuestions: "false" } }],
    });
    expect(() => planPaperUpdate(paperChange(), undefined)).toThrow(PAPER_GONE);
  });

  it("makes each write of a paper change from the revision the one before it leaves", () => {
    const plan = planPaperUpdate(paperChange(), { ...current, revision: 5 });
    expect(plan.steps.map((written) => written.args.baseRevision)).toEqual([5, 6, 7, 8, 9, 10, 11]);
    expect(plan.steps[3]?.args).toEqual({ paperId: "x", title: "一", baseRevision: 8 });
  });

  it("deletes every listed question at once and restores only those that existed", () => {
    const proposal = {
      id: "p",
      questions: [
        { id: "q1", title: "a", type: "single_choice" as const },
        { id: "gone", title: "b", type: "short_answer" as const },
      ],
    };
    const plan = planQuestionDelete(proposal, [stored]);
    expect(plan.steps).toEqual([{ op: "batchDeleteQuestions", args: { ids: ["q1", "gone"] } }]);
    expect(plan.undo).toMatchObject({
      kind: "restore-questions",
      questions: [{ type: "single_choice", tags: [], status: "active" }],
    });
    expect((plan.undo as { questions: object[] }).questions[0]).not.toHaveProperty("id");
    expect(planQuestionDelete(proposal, []).undo).toBeUndefined();
  });

  const change = (extra: Partial<QuestionUpdateProposal>): QuestionUpdateProposal => ({
    id: "p",
    questionId: "q1",
    title: "旧题干",
    before: { categoryId: "c1", difficulty: "easy" },
    after: { categoryId: "c2", difficulty: null },
    ...extra,
  });

  it.each([
    ["no image action keeps the title", {}, [], stored.title],
    ["remove drops every image", { imageAction: "remove" }, [], { type: "doc", content: [p("旧题干")] }],
    [
      "replace swaps images",
      { imageAction: "replace" },
      ["/n.png"],
      { type: "doc", content: [p("旧题干"), { type: "image", attrs: { src: "/n.png" } }] },
    ],
    [
      "append adds after the content",
      { imageAction: "add" },
      ["/n.png"],
      {
        type: "doc",
        content: [...(stored.title.content ?? []), { type: "image", attrs: { src: "/n.png" } }],
      },
    ],
  ] as const)("question change: %s", (_name, extra, urls, title) => {
    const plan = planQuestionUpdate(change(extra), stored, [...urls]);
    expect(plan.steps[0]?.args).toMatchObject({
      id: "q1",
      type: "single_choice",
      title,
      categoryId: "c2",
      answer: doc("A"),
    });
    expect(plan.steps[0]?.args).not.toHaveProperty("difficulty");
  });

  it("question change writes the changed text fields and keeps the rest; undo restores the snapshot", () => {
    const text = { title: "", answer: "", analysis: "", options: [] };
    const plan = planQuestionUpdate(
      change({
        after: { categoryId: "c1", difficulty: "hard" },
        content: {
          changed: ["analysis", "options"],
          before: text,
          after: {
            title: "不用",
            answer: "不用",
            analysis: "新解析",
            options: [{ label: "A", text: "甲", isAnswer: true }],
          },
        },
        tags: [{ kind: "knowledge", value: "函数" }],
      }),
      stored,
      [],
    );
    expect(plan.steps[0]?.args).toMatchObject({
      title: stored.title,
      answer: doc("A"),
      analysis: doc("新解析"),
      options: [{ label: "A", value: doc("甲"), isAnswer: true }],
      difficulty: "hard",
      tags: [{ kind: "knowledge", value: "函数" }],
      status: "active",
    });
    expect(plan.undo).toMatchObject({
      kind: "restore-question",
      questionId: "q1",
      question: { title: stored.title },
    });
    expect(planUndo(plan.undo as never)).toEqual([
      {
        op: "updateQuestion",
        args: expect.objectContaining({ id: "q1", categoryId: "c1", difficulty: "easy" }),
      },
    ]);
    expect(() => planQuestionUpdate(change({}), undefined, [])).toThrow(QUESTION_GONE);
  });

  it.each<[string, number | undefined, object]>([
    ["from the revision read", 7, { baseRevision: 7, operation: "ai_apply" }],
    ["without one from a server that keeps none", undefined, { operation: "ai_apply" }],
  ])(
    "question change is written %s; its undo from the revision after the apply",
    (_name, revision, expected) => {
      const plan = planQuestionUpdate(change({}), { ...stored, revision }, []);
      expect(plan.steps[0]?.args).toMatchObject(expected);
      if (revision === undefined) expect(plan.steps[0]?.args).not.toHaveProperty("baseRevision");
      const undo = { ...(plan.undo as object), questionId: "q1", revision: 8 } as never;
      expect(planUndo(undo)[0]?.args).toMatchObject({ id: "q1", baseRevision: 8, operation: "ai_undo" });
    },
  );

  it("new question: converted, images appended, text tags kept, first error fails", () => {
    const plan = planNewQuestion(
      { id: "p", question: { type: "short_answer", title: "题" }, categoryId: "c1", tags: ["函数"] },
      ["/i.png"],
    );
    expect(plan.steps).toEqual([
      {
        op: "createQuestion",
        args: {
          type: "short_answer",
          title: { type: "doc", content: [p("题"), { type: "image", attrs: { src: "/i.png" } }] },
          answer: null,
          analysis: null,
          categoryId: "c1",
          tags: [{ kind: "knowledge", value: "函数" }],
        },
      },
    ]);
    expect(plan.undo).toEqual({ kind: "delete-question", questionId: { ref: 0 } });
    expect(() => planNewQuestion({ id: "p", question: { type: "essay", title: "x" } }, [])).toThrow(
      /^转换后的题目不符合题库契约/,
    );
  });

  it.each([
    [{ kind: "delete-question", questionId: "q" }, [{ op: "deleteQuestion", args: { id: "q" } }]],
    [
      { kind: "delete-paper", paperId: "x" },
      [{ op: "deletePaper", args: { id: "x", deleteRelatedQuestions: "false" } }],
    ],
    [{ kind: "delete-category", categoryId: "c" }, [{ op: "deleteCategory", args: { id: "c" } }]],
    [
      {
        kind: "restore-questions",
        questions: [
          { type: "short_answer", title: EMPTY, answer: null, analysis: null },
          { type: "composite", title: EMPTY, answer: null, analysis: null },
        ],
      },
      [
        { op: "createQuestion", args: { type: "short_answer", title: EMPTY, answer: null, analysis: null } },
        { op: "createQuestion", args: { type: "composite", title: EMPTY, answer: null, analysis: null } },
      ],
    ],
  ] as const)("undo %j", (undo, steps) => {
    expect(planUndo(undo as never)).toEqual(steps);
  });
});

describe("decodeDataUrl", () => {
  it.each([
    ["data:image/png;base64,AAE=", "image/png", [0, 1]],
    ["data:,a%20b", null, [97, 32, 98]],
    ["data:text/plain;charset=utf-8,hi", "text/plain", [104, 105]],
  ])("%s", (address, mediaType, bytes) => {
    expect(decodeDataUrl(address)).toEqual({ mediaType, bytes: new Uint8Array(bytes) });
  });
  it.each(["image/png;base64,AAE=", "data:image/png;base64", "data:;base64,@@@"])("refuses %s", (address) => {
    expect(decodeDataUrl(address)).toBeNull();
  });
});

describe("blockedByOrderRule", () => {
  const user = (id: string): TranscriptItem => ({ kind: "chat", id, role: "user", text: "", state: "done" });
  const category = (
    id: string,
    state: "pending" | "applied" | "failed",
    action = "create",
  ): TranscriptItem => ({
    kind: "category-proposal",
    id,
    proposal: { id, action, after: { name: "x" } },
    state,
    at: 0,
  });
  it.each([
    [
      "a pending new category in the latest turn blocks others",
      [user("u"), category("c", "pending")],
      ["question-proposal"],
      true,
    ],
    ["a failed one blocks too", [user("u"), category("c", "failed")], ["paper-proposal"], true],
    [
      "a batch holding the category is not blocked",
      [user("u"), category("c", "pending")],
      ["category-proposal", "question-proposal"],
      false,
    ],
    [
      "an applied category does not block",
      [user("u"), category("c", "applied")],
      ["question-proposal"],
      false,
    ],
    [
      "a category change does not block",
      [user("u"), category("c", "pending", "update")],
      ["question-proposal"],
      false,
    ],
    [
      "an earlier turn's category does not block",
      [user("u1"), category("c", "pending"), user("u2")],
      ["question-proposal"],
      false,
    ],
  ])("%s", (_name, transcript, kinds, blocked) => {
    expect(blockedByOrderRule(transcript, kinds)).toBe(blocked);
  });
});

describe("a question filed under a category proposed in its conversation", () => {
  const create = (id: string, name: string, state: string, extra: object = {}): TranscriptItem =>
    ({
      kind: "category-proposal",
      id,
      proposal: { id, action: "create", after: { name, parentId: id === "p-sub" ? "root" : null } },
      state,
      at: 0,
      ...extra,
    }) as TranscriptItem;
  const transcript: TranscriptItem[] = [
    create("p-open", "力学", "pending"),
    create("p-failed", "声学", "failed"),
    create("p-dropped", "热学", "dismissed"),
    create("p-sub", "电学", "applied"),
    create("p-top", "电学", "applied"),
    create("p-made", "光学", "applied", { undo: { kind: "delete-category", categoryId: "c-made" } }),
    create("p-gone", "原子物理", "applied"),
    {
      kind: "category-proposal",
      id: "p-change",
      proposal: { id: "p-change", action: "update", after: { name: "改名" }, target: { id: "c1" } },
      state: "pending",
      at: 0,
    },
    { kind: "question-proposal", id: "q", proposal: { id: "q" }, state: "pending", at: 0 },
  ];
  const bank = [
    { id: "c-old", name: "电学", parentId: "root" },
    { id: "c-top", name: "电学", parentId: null },
    { id: "c-sub", name: "电学", parentId: "root" },
  ];
  const proposed = proposedCategories(transcriptEntries(transcript));
  const fileUnder = (categoryId: string) => {
    const category = proposedCategoryNamed(categoryId, proposed);
    return category ? createdCategoryId(category, bank) : categoryId;
  };
  it.each([
    ["an existing category as it is", "c1", "c1"],
    ["a category change's id as it is (no new category)", "p-change", "p-change"],
    ["an applied one: the last of its name under its parent", "p-sub", "c-sub"],
    ["an applied top-level one: the one of its name at the top", "p-top", "c-top"],
    ["an applied one whose apply is still known: the category it created", "p-made", "c-made"],
  ])("files %s", (_name, categoryId, expected) => {
    expect(fileUnder(categoryId)).toBe(expected);
  });
  it.each([
    ["pending", "p-open", categoryNotApplied("力学")],
    ["failed", "p-failed", categoryNotApplied("声学")],
    ["dismissed", "p-dropped", categoryNotApplied("热学")],
    ["applied but no longer in the bank", "p-gone", categoryGone("原子物理")],
  ])("refuses a proposed category that is %s", (_name, categoryId, message) => {
    expect(() => fileUnder(categoryId)).toThrow(message);
  });
});

describe("pendingRows", () => {
  const item = (
    id: string,
    kind: string,
    state: string,
    turnIndex: number,
    proposal: object,
  ): TranscriptItem => ({ kind, id, state, turnIndex, at: 0, proposal }) as TranscriptItem;
  it("groups open proposals by turn and kind, titling single rows by the item", () => {
    const rows = pendingRows([
      item("c", "category-proposal", "pending", 1, { action: "create", after: { name: "函数" } }),
      item("q1", "question-proposal", "pending", 1, { question: { title: "一" } }),
      item("q2", "question-proposal", "failed", 1, { question: { title: "二" } }),
      item("q3", "question-proposal", "applied", 1, { question: { title: "三" } }),
      item("d", "question-delete-proposal", "pending", 2, { questions: [{}, {}] }),
    ]);
    expect(rows.map((r) => [r.kind, r.ids, r.failed, r.title])).toEqual([
      ["category", ["c"], 0, "新建「函数」"],
      ["question", ["q1", "q2"], 1, "题目共 2 条"],
      ["question-delete", ["d"], 0, "删除 2 道题"],
    ]);
  });
});

describe("bulkBars", () => {
  const item = (id: string, kind: string, state: string, proposal: object = {}): TranscriptItem =>
    ({ kind, id, state, at: 0, proposal }) as TranscriptItem;
  it("shows kinds with several open proposals, leaving out batched questions and deletions", () => {
    const bars = bulkBars([
      item("q1", "question-proposal", "pending"),
      item("q2", "question-proposal", "failed"),
      item("q3", "question-proposal", "pending", { batchId: "b" }),
      item("q4", "question-proposal", "pending", { batchId: "b" }),
      item("d1", "question-delete-proposal", "pending"),
      item("d2", "question-delete-proposal", "pending"),
      item("c1", "category-proposal", "pending"),
      item("c2", "category-proposal", "applied"),
    ]);
    expect(bars).toEqual([{ kind: "question", ids: ["q1", "q2"] }]);
  });
});

describe("batchItems", () => {
  const q = (id: string, batchId?: string, kind = "question-proposal"): ProposalItem =>
    ({ kind, id, state: "pending", at: 0, proposal: batchId ? { batchId } : {} }) as ProposalItem;
  it("gathers the new questions of one batch in transcript order; others have none", () => {
    const transcript = [q("a", "b1"), q("x"), q("b", "b1"), q("u", "b1", "question-update-proposal")];
    expect(batchItems(transcript, q("b", "b1")).map((item) => item.id)).toEqual(["a", "b"]);
    expect(batchItems(transcript, q("x"))).toEqual([]);
  });
});
