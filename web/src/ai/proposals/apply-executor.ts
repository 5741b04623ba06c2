// Runs an apply or an undo through the bank, one operation after the other. An apply that stops
// part-way reports what it already wrote and keeps an undo for that part where one exists; an undo
// refuses when the object was changed since the apply, so it never overwrites someone else's edit.
import type { Question, QuestionProposal } from "@varnel/protocol";
import { createdId, isRevisionConflict, type QApi } from "@/lib/qapi";
import {
  type ApplyPlan,
  type BankStep,
  isStepRef,
  planCategory,
  planNewPaper,
  planNewQuestion,
  planPaperUpdate,
  planQuestionDelete,
  planQuestionUpdate,
  planUndo,
  type UndoTemplate,
} from "./apply-plan";
import { type ImageUpload, uploadImages } from "./images";
import type { TypedProposal } from "./proposal-kinds";
import { createdCategoryId, type ProposedCategory, proposedCategoryNamed } from "./proposed-category";
import type { UndoAction } from "./undo-action";

export type BankAccess = { qApi: QApi; uploadImage?: ImageUpload };

export type ApplyOutcome =
  | { ok: true; undo?: UndoAction }
  | { ok: false; message: string; report: string; written: string[]; undo?: UndoAction };

export type UndoOutcome = { ok: true } | { ok: false; message: string };

export const CHANGED_SINCE_APPLY = "这条内容在应用之后又被修改过，撤销会覆盖那次修改，已停止撤销。";
export const GONE_SINCE_APPLY = "要撤销的内容已不在题库里，无法撤销。";

const WRITE_LABELS: Record<BankStep["op"], string> = {
  createCategory: "新建分类",
  updateCategory: "修改分类",
  deleteCategory: "删除分类",
  createQuestion: "新建题目",
  updateQuestion: "修改题目",
  deleteQuestion: "删除题目",
  batchDeleteQuestions: "删除题目",
  createPaper: "新建试卷",
  updatePaper: "修改试卷",
  deletePaper: "删除试卷",
  createPaperSection: "新建题块",
  updatePaperSection: "修改题块",
  deletePaperSection: "删除题块",
  addPaperItem: "加入题目",
};

/** Name and message, then the cause's, then the stack: one per line. */
export function failureReport(error: unknown): string {
  if (!(error instanceof Error)) return String(error);
  const lines = [`${error.name}: ${error.message}`];
  const cause = error.cause;
  if (cause instanceof Error) lines.push(`cause: ${cause.name}: ${cause.message}`);
  else if (cause !== undefined) lines.push(`cause: ${String(cause)}`);
  if (error.stack) lines.push(error.stack);
  return lines.join("\n");
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function resolve<T extends Record<string, unknown>>(value: T, ids: (string | undefined)[]): T | null {
  const out: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) {
    if (!isStepRef(field)) {
      out[key] = field;
      continue;
    }
    const id = ids[field.ref];
    if (id === undefined) return null;
    out[key] = id;
  }
  return out as T;
}

const CREATES = new Set<BankStep["op"]>([
  "createCategory",
  "createQuestion",
  "createPaper",
  "createPaperSection",
]);

async function run(qApi: QApi, step: BankStep, ids: (string | undefined)[]): Promise<string | undefined> {
  const args = resolve(step.args, ids);
  if (!args) throw new Error(`${WRITE_LABELS[step.op]}缺少前一步的结果`);
  const call = qApi[step.op] as (args: unknown) => Promise<unknown>;
  const answer = await call.call(qApi, args);
  return CREATES.has(step.op) ? createdId(answer, `${WRITE_LABELS[step.op]}的响应缺少 id`) : undefined;
}

/** A question filed under a category proposed in its conversation goes to the category that created. */
async function questionPayload(
  qApi: QApi,
  payload: QuestionProposal,
  proposed: readonly ProposedCategory[],
): Promise<QuestionProposal> {
  const category = proposedCategoryNamed(payload.categoryId, proposed);
  if (!category) return payload;
  const bank = category.state === "applied" && !category.createdId ? await qApi.getCategories() : null;
  return { ...payload, categoryId: createdCategoryId(category, bank) };
}

async function planFor(
  access: BankAccess,
  proposal: TypedProposal,
  proposed: readonly ProposedCategory[],
): Promise<ApplyPlan> {
  const { qApi } = access;
  switch (proposal.kind) {
    case "category": {
      const target = proposal.payload.action === "create" ? undefined : proposal.payload.target;
      const stored = target && (await qApi.getCategories()).find((category) => category.id === target.id);
      return planCategory(proposal.payload, stored?.revision);
    }
    case "paper":
      return planNewPaper(proposal.payload);
    case "paper-update":
      return planPaperUpdate(
        proposal.payload,
        proposal.payload.delete === true ? undefined : await qApi.getPaper({ id: proposal.payload.paperId }),
      );
    case "question-delete": {
      const existing: Question[] = [];
      for (const { id } of proposal.payload.questions) {
        const question = await qApi.getQuestion({ id }).catch(() => undefined);
        if (question) existing.push(question);
      }
      return planQuestionDelete(proposal.payload, existing);
    }
    case "question-update": {
      const payload = proposal.payload;
      const current = await qApi.getQuestion({ id: payload.questionId });
      const upload = payload.imageAction !== undefined && payload.imageAction !== "remove";
      const urls = current && upload ? await uploadImages(payload.images ?? [], access.uploadImage) : [];
      return planQuestionUpdate(payload, current, urls);
    }
    case "question":
      return planNewQuestion(
        await questionPayload(qApi, proposal.payload, proposed),
        await uploadImages(proposal.payload.images ?? [], access.uploadImage),
      );
  }
}

type Stamp = { revision?: number | undefined; updatedAt?: string | undefined };

/** The object's revision and `updatedAt` now; undefined when it is gone (or nothing to compare). */
async function stampOf(qApi: QApi, undo: UndoAction): Promise<Stamp | undefined> {
  const stamp = (record: Stamp | undefined) =>
    record && { revision: record.revision, updatedAt: record.updatedAt };
  switch (undo.kind) {
    case "delete-question":
    case "restore-question":
      return stamp(await qApi.getQuestion({ id: undo.questionId }));
    case "delete-paper":
      return stamp(await qApi.getPaper({ id: undo.paperId }));
    case "delete-category":
      return stamp((await qApi.getCategories()).find((category) => category.id === undo.categoryId));
    case "restore-questions":
      return undefined;
  }
}

/** Whether the object moved since the apply: by revision where the undo has one, else by `updatedAt`. */
function movedSince(undo: UndoAction, now: Stamp): boolean {
  if (undo.revision !== undefined) return now.revision !== undo.revision;
  return now.updatedAt !== undo.updatedAt;
}

async function stamped(qApi: QApi, template: UndoTemplate | undefined, ids: (string | undefined)[]) {
  if (!template) return undefined;
  const undo = resolve(template as Record<string, unknown>, ids) as UndoAction | null;
  if (!undo) return undefined;
  try {
    const stamp = await stampOf(qApi, undo);
    if (stamp?.revision !== undefined) return { ...undo, revision: stamp.revision };
    if (stamp?.updatedAt !== undefined) return { ...undo, updatedAt: stamp.updatedAt };
    return undo;
  } catch {
    return undo; // no stamp: the undo still works, without the guard
  }
}

/** `proposed`: the new categories proposed in the proposal's conversation, which a question may name. */
export async function applyProposal(
  access: BankAccess,
  proposal: TypedProposal,
  proposed: readonly ProposedCategory[] = [],
): Promise<ApplyOutcome> {
  const ids: (string | undefined)[] = [];
  const written: string[] = [];
  let plan: ApplyPlan | undefined;
  try {
    plan = await planFor(access, proposal, proposed);
    for (const step of plan.steps) {
      ids.push(await run(access.qApi, step, ids));
      written.push(WRITE_LABELS[step.op]);
    }
    const undo = await stamped(access.qApi, plan.undo, ids);
    return undo ? { ok: true, undo } : { ok: true };
  } catch (error) {
    const undo = written.length > 0 ? await stamped(access.qApi, plan?.undo, ids) : undefined;
    const lines = [failureReport(error)];
    if (written.length > 0)
      lines.unshift(`已写入 ${written.length} 步：${written.join("、")}${undo ? "（可撤销）" : ""}`);
    const outcome: ApplyOutcome = { ok: false, message: messageOf(error), report: lines.join("\n"), written };
    if (undo) outcome.undo = undo;
    return outcome;
  }
}

export async function undoApply(access: BankAccess, undo: UndoAction): Promise<UndoOutcome> {
  try {
    if (undo.revision !== undefined || undo.updatedAt !== undefined) {
      const now = await stampOf(access.qApi, undo);
      if (now === undefined) return { ok: false, message: GONE_SINCE_APPLY };
      if (movedSince(undo, now)) return { ok: false, message: CHANGED_SINCE_APPLY };
    }
    const ids: (string | undefined)[] = [];
    for (const step of planUndo(undo)) ids.push(await run(access.qApi, step, ids));
    return { ok: true };
  } catch (error) {
    // A write made from the stamped revision and refused: someone edited between the check and it.
    if (isRevisionConflict(error)) return { ok: false, message: CHANGED_SINCE_APPLY };
    return { ok: false, message: messageOf(error) };
  }
}
