// Each proposal kind's apply as a list of bank operations with their bodies, in the order they run.
// A value that only an earlier step's answer knows (a new id) is a reference to that step. Reads that
// an apply needs first (the current question or paper) are done by the executor and passed in.
import type {
  CategoryProposal,
  JSONContent,
  PaperDetail,
  PaperProposal,
  PaperUpdateProposal,
  Question,
  QuestionDeleteProposal,
  QuestionProposal,
  QuestionUpdateProposal,
} from "@varnel/protocol";
import type { QApi } from "@/lib/qapi";
import {
  emptyDocument,
  type QuestionWriteInput,
  questionToWrite,
  textToContentDocument,
} from "@/lib/records";
import { draftToQuestion } from "../drafts/draft-question";
import type { QuestionSnapshot, UndoAction } from "./undo-action";

/** The id answered by the step at this index. */
export type StepRef = { ref: number };

type Resolvable<T> = { [K in keyof T]: T[K] | StepRef };

export type BankStep = {
  op: Extract<
    keyof QApi,
    | "createCategory"
    | "updateCategory"
    | "deleteCategory"
    | "createQuestion"
    | "updateQuestion"
    | "deleteQuestion"
    | "batchDeleteQuestions"
    | "createPaper"
    | "updatePaper"
    | "deletePaper"
    | "createPaperSection"
    | "updatePaperSection"
    | "deletePaperSection"
    | "addPaperItem"
  >;
  args: Record<string, unknown>;
};

export type UndoTemplate = Resolvable<UndoAction>;

export type ApplyPlan = { steps: BankStep[]; undo?: UndoTemplate };

export const MISSING_TARGET = "这条提议缺少目标分类，无法应用。";
export const PAPER_GONE = "这张试卷已不存在，可能已被删除。";
export const QUESTION_GONE = "这道题已不存在，可能已被删除。";

export function isStepRef(value: unknown): value is StepRef {
  return typeof value === "object" && value !== null && typeof (value as StepRef).ref === "number";
}

function step(op: BankStep["op"], args: Record<string, unknown>): BankStep {
  return { op, args };
}

/** `revision`: the target category's as read just before, for a change (none is sent without it). */
export function planCategory(proposal: CategoryProposal, revision?: number): ApplyPlan {
  const { name, description, parentId, sortOrder } = proposal.after;
  const fields = { name, description, parentId, sortOrder };
  if (proposal.action === "create") {
    return {
      steps: [step("createCategory", fields)],
      undo: { kind: "delete-category", categoryId: { ref: 0 } },
    };
  }
  if (!proposal.target) throw new Error(MISSING_TARGET);
  const update: Record<string, unknown> = { id: proposal.target.id, ...fields };
  if (revision !== undefined) update.baseRevision = revision;
  return { steps: [step("updateCategory", update)] };
}

function present<T>(value: T | undefined | null): value is T {
  return value !== undefined && value !== null && value !== "" && value !== 0;
}

export function planNewPaper(proposal: PaperProposal): ApplyPlan {
  const { title, description, timeLimit, totalScore } = proposal.paper;
  const paper: Record<string, unknown> = { title };
  if (present(description)) paper.description = description;
  if (present(timeLimit)) paper.timeLimit = timeLimit;
  if (present(totalScore)) paper.totalScore = totalScore;
  return {
    steps: [
      step("createPaper", paper),
      step("createPaperSection", { paperId: { ref: 0 }, title: proposal.sectionTitle }),
      ...proposal.questions.map((question) =>
        step("addPaperItem", { sectionId: { ref: 1 }, questionId: question.id }),
      ),
    ],
    undo: { kind: "delete-paper", paperId: { ref: 0 } },
  };
}

/** A deletion keeps the questions; a change rebuilds the sections from `after`. */
export function planPaperUpdate(proposal: PaperUpdateProposal, current: PaperDetail | undefined): ApplyPlan {
  if (proposal.delete === true) {
    return { steps: [step("deletePaper", { id: proposal.paperId, deleteRelatedQuestions: "false" })] };
  }
  if (!current) throw new Error(PAPER_GONE);
  const { after } = proposal;
  const paper: Record<string, unknown> = { id: proposal.paperId, title: after.title };
  if (present(after.description)) paper.description = after.description;
  if (typeof after.timeLimit === "number") paper.timeLimit = after.timeLimit;
  if (typeof after.totalScore === "number") paper.totalScore = after.totalScore;
  const steps: BankStep[] = [step("updatePaper", paper)];
  for (const section of current.sections) steps.push(step("deletePaperSection", { id: section.id }));
  for (const section of after.sections) {
    const created = steps.length;
    steps.push(step("createPaperSection", { paperId: proposal.paperId, title: section.title }));
    if (section.description) {
      steps.push(step("updatePaperSection", { id: { ref: created }, description: section.description }));
    }
    const placed = new Set<string>();
    for (const item of section.items) {
      if (placed.has(item.questionId)) continue;
      placed.add(item.questionId);
      steps.push(
        step("addPaperItem", { sectionId: { ref: created }, questionId: item.questionId, score: item.score }),
      );
    }
  }
  // Every step is a write to this paper and raises its revision by one: the first is made from the
  // revision read, each next one from the one before it, so a colleague's write in between stops it.
  const read = current.revision;
  if (read === undefined) return { steps };
  return {
    steps: steps.map((written, index) => ({
      ...written,
      args: { ...written.args, baseRevision: read + index },
    })),
  };
}

/** The whole question as createQuestion takes it again. */
export function snapshotQuestion(question: Question): QuestionSnapshot {
  const { id: _id, ...write } = questionToWrite(question);
  return write as QuestionSnapshot;
}

export function planQuestionDelete(proposal: QuestionDeleteProposal, existing: Question[]): ApplyPlan {
  const plan: ApplyPlan = {
    steps: [step("batchDeleteQuestions", { ids: proposal.questions.map((question) => question.id) })],
  };
  if (existing.length > 0)
    plan.undo = { kind: "restore-questions", questions: existing.map(snapshotQuestion) };
  return plan;
}

function imageNode(src: string): JSONContent {
  return { type: "image", attrs: { src } };
}

function withoutImages(node: JSONContent): JSONContent {
  if (!Array.isArray(node.content)) return node;
  return {
    ...node,
    content: node.content.filter((child) => child.type !== "image").map(withoutImages),
  };
}

function appendImages(title: JSONContent, urls: string[]): JSONContent {
  if (urls.length === 0) return title;
  return { ...title, content: [...(title.content ?? []), ...urls.map(imageNode)] };
}

function textDocument(text: string): JSONContent | null {
  return textToContentDocument(text);
}

/** `imageUrls` are the proposal's images already uploaded (none for "remove"). */
export function planQuestionUpdate(
  proposal: QuestionUpdateProposal,
  current: Question | undefined,
  imageUrls: string[],
): ApplyPlan {
  if (!current) throw new Error(QUESTION_GONE);
  const snapshot = snapshotQuestion(current);
  const changed = new Set(proposal.content?.changed ?? []);
  const after = proposal.content?.after;
  let title = (changed.has("title") && after ? textDocument(after.title) : snapshot.title) ?? emptyDocument();
  if (proposal.imageAction !== undefined) {
    if (proposal.imageAction === "remove" || proposal.imageAction === "replace") title = withoutImages(title);
    if (proposal.imageAction !== "remove") title = appendImages(title, imageUrls);
  }
  const body: Record<string, unknown> = {
    id: proposal.questionId,
    type: current.type,
    title,
    answer: changed.has("answer") && after ? textDocument(after.answer) : snapshot.answer,
    analysis: changed.has("analysis") && after ? textDocument(after.analysis) : snapshot.analysis,
    options:
      changed.has("options") && after
        ? after.options.map((option) => ({
            label: option.label,
            value: textDocument(option.text) ?? emptyDocument(),
            isAnswer: option.isAnswer === true,
          }))
        : snapshot.options,
    categoryId: proposal.after.categoryId ?? null,
    tags: proposal.tags ?? snapshot.tags,
    status: proposal.status ?? snapshot.status,
    operation: "ai_apply",
  };
  // Written over the question as read, never over a colleague's edit made since.
  if (current.revision !== undefined) body.baseRevision = current.revision;
  if (proposal.after.difficulty !== null && proposal.after.difficulty !== undefined) {
    body.difficulty = proposal.after.difficulty;
  }
  if (snapshot.subQuestions !== undefined) body.subQuestions = snapshot.subQuestions;
  return {
    steps: [step("updateQuestion", body)],
    undo: { kind: "restore-question", questionId: proposal.questionId, question: snapshot },
  };
}

/** The first error of the conversion fails the apply with its message. */
export function planNewQuestion(proposal: QuestionProposal, imageUrls: string[]): ApplyPlan {
  const converted = draftToQuestion(proposal.question, proposal.categoryId, proposal.difficulty);
  const error = converted.issues.find((issue) => issue.severity === "error");
  if (error) throw new Error(error.message);
  const question: QuestionWriteInput = {
    ...converted.question,
    title: appendImages(converted.question.title as JSONContent, imageUrls),
  };
  if (proposal.tags) question.tags = proposal.tags.map((value) => ({ kind: "knowledge" as const, value }));
  return {
    steps: [step("createQuestion", question as Record<string, unknown>)],
    undo: { kind: "delete-question", questionId: { ref: 0 } },
  };
}

/** The operations that take an apply back. */
export function planUndo(undo: UndoAction): BankStep[] {
  switch (undo.kind) {
    case "delete-question":
      return [step("deleteQuestion", { id: undo.questionId })];
    case "restore-question": {
      const restore: Record<string, unknown> = {
        ...undo.question,
        id: undo.questionId,
        operation: "ai_undo",
      };
      if (undo.revision !== undefined) restore.baseRevision = undo.revision;
      return [step("updateQuestion", restore)];
    }
    case "restore-questions":
      return undo.questions.map((question) => step("createQuestion", { ...question }));
    case "delete-paper":
      return [step("deletePaper", { id: undo.paperId, deleteRelatedQuestions: "false" })];
    case "delete-category":
      return [step("deleteCategory", { id: undo.categoryId })];
  }
}
