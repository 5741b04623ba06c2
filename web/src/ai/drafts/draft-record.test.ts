// The review actions over a run's drafts and the save plan: which drafts are written, with which bodies.
import type { SkillDraft } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { draftToQuestion } from "./draft-question";
import { type DraftReview, draftActions, draftCounts, draftSaveRows } from "./draft-record";
import { planDraftSave, saveReport } from "./draft-save";

const draft = (id: string, severity?: "error" | "warning"): SkillDraft => ({
  id,
  question: { type: "short_answer", title: `题 ${id}`, answer: "答" },
  issues: severity ? [{ code: "c", severity, message: "m" }] : [],
  source: { documentName: "讲义", paragraphs: [0, 0], page: null },
});

const review = (extra: Partial<DraftReview> = {}): DraftReview => ({
  drafts: [draft("a"), draft("b", "error"), draft("c", "warning")],
  edits: {},
  excluded: [],
  saved: {},
  categoryId: "none",
  difficulty: "none",
  ...extra,
});

describe("draft actions", () => {
  it.each([
    ["toggle a selected draft off", (r: DraftReview) => draftActions.toggle(r, "a"), [], ["a"]],
    ["toggle an excluded draft on", (r: DraftReview) => draftActions.toggle(r, "a"), ["a", "c"], ["c"]],
    ["select all", () => draftActions.selectAll(), ["a", "b"], []],
    ["select none", (r: DraftReview) => draftActions.selectNone(r), ["b"], ["a", "b", "c"]],
    ["select the usable ones: only error drafts left out", draftActions.selectUsable, ["a", "c"], ["b"]],
  ])("%s", (_name, act, before, after) => {
    expect(act(review({ excluded: before })).excluded).toEqual(after);
  });

  it("counts totals, selection, drafts needing a fix and save marks", () => {
    const counts = draftCounts(
      review({ excluded: ["c"], saved: { a: { status: "saved" }, b: { status: "failed", message: "x" } } }),
    );
    expect(counts).toEqual({ total: 3, selected: 2, needsFix: 1, saved: 1, failed: 1 });
  });
});

describe("save plan", () => {
  it("takes selected drafts not yet saved, in order, edits first, converted with the run's choices", () => {
    const edited = { type: "short_answer", title: "改过的题", answer: "新答" };
    const plan = planDraftSave(
      review({
        drafts: [draft("a"), draft("b", "error"), draft("c"), draft("d")],
        excluded: ["c"],
        saved: { a: { status: "saved" }, d: { status: "failed", message: "上次失败" } },
        edits: { b: edited },
        categoryId: "cat-1",
        difficulty: "easy",
      }),
    );
    expect(plan).toEqual([
      { draftId: "b", ok: true, body: draftToQuestion(edited, "cat-1", "easy").question },
      { draftId: "d", ok: true, body: draftToQuestion(draft("d").question, "cat-1", "easy").question },
    ]);
  });

  it("leaves category and difficulty out when none was chosen", () => {
    const [first] = planDraftSave(review({ drafts: [draft("a")] }));
    expect(first?.ok && first.body).toEqual(draftToQuestion(draft("a").question).question);
    expect(first?.ok && "categoryId" in first.body).toBe(false);
  });

  it("fails a draft whose conversion breaks a bank rule with that rule's message", () => {
    const bad: SkillDraft = { ...draft("x"), question: { type: "essay", title: "?" } };
    const [step] = planDraftSave(review({ drafts: [bad] }));
    expect(step).toMatchObject({ draftId: "x", ok: false });
    expect(step?.ok === false && step.message).toMatch(/^转换后的题目不符合题库契约：/);
  });

  it.each([
    [{ savedCount: 2, failedCount: 0 }, "cat", "已保存 2 题到题库。"],
    [{ savedCount: 2, failedCount: 0 }, "none", "已保存 2 题到题库。未指定分类，可在题目里逐个调整。"],
    [
      { savedCount: 1, failedCount: 1 },
      "cat",
      "已保存 1 题，1 题失败。失败的题目仍保留在下方，可修正后再次保存。",
    ],
    [
      { savedCount: 0, failedCount: 2 },
      "none",
      "已保存 0 题，2 题失败。失败的题目仍保留在下方，可修正后再次保存。（未指定分类，均存为「未分类」）",
    ],
  ])("reports %o with category %s", (counts, categoryId, text) => {
    expect(saveReport({ saved: {}, ...counts }, categoryId)).toBe(text);
  });
});

describe("draftSaveRows", () => {
  const run = (id: string, extra: Record<string, unknown> = {}) => ({
    kind: "skill",
    id,
    runId: id,
    capabilityId: "generate",
    documentName: "讲义.md",
    state: "done",
    drafts: review().drafts,
    ...extra,
  });
  it("offers every ended run with selected drafts not saved yet, with its marks", () => {
    const rows = draftSaveRows([
      run("open", { categoryId: "c1", saved: { a: { status: "failed", message: "x" } } }),
      run("running", { state: "running" }),
      run("all-saved", { saved: { a: { status: "saved" }, b: { status: "saved" }, c: { status: "saved" } } }),
      run("none-chosen", { excluded: ["a", "b", "c"] }),
      run("unnamed", { documentName: "", excluded: ["a"], saving: true }),
      { kind: "chat", id: "m" },
    ]);
    expect(rows).toEqual([
      { runId: "open", name: "讲义.md", count: 3, failed: 1, noCategory: false, saving: false },
      { runId: "unnamed", name: "generate", count: 2, failed: 0, noCategory: true, saving: true },
    ]);
  });
});
