// Proposal tools: the model's only way to suggest a change to the bank. Each checks its
// payload, emits one proposal event with the chat id and a new proposal id, and answers the
// model with one line; nothing is written to the bank here.
import { randomBytes } from "node:crypto";
import {
  type Category,
  type CategoryFields,
  contentToPlainText,
  type PaperDetail,
  type PaperProposal,
  type ProposalEventType,
  type ProposalPayloads,
  type Question,
  type QuestionTextField,
  type RuntimeEvent,
} from "@varnel/protocol";
import type { SchemaBuilder, TSchema } from "../pi/types";
import { checkDraft, DIFFICULTIES, type DraftQuestion, normalizeDraft } from "../skills/draft-question";
import { bankRequest, segment } from "./bank-client";
import { defineTool, type ToolContext, type ToolSpec } from "./types";

export const newProposalId = (): string =>
  `prop-${Date.now().toString(36)}-${randomBytes(4).toString("hex")}`;

const draftSchema = (T: SchemaBuilder): TSchema => {
  const option = T.Object({ label: T.String(), text: T.String(), isAnswer: T.Optional(T.Boolean()) });
  const fields = {
    type: T.String({
      description: "single_choice、multiple_choice、composite、short_answer 或 fill_in_the_blank",
    }),
    title: T.String({ description: "题干（纯文本）" }),
    options: T.Optional(T.Array(option)),
    answer: T.Optional(T.Union([T.String(), T.Null()])),
    analysis: T.Optional(T.Union([T.String(), T.Null()])),
  };
  return T.Object({ ...fields, subQuestions: T.Optional(T.Array(T.Object(fields))) });
};

function requireValidDraft(question: DraftQuestion): void {
  const errors = checkDraft(question).filter((issue) => issue.severity === "error");
  if (errors.length > 0) {
    throw new Error(
      `题目不完整：${errors.map((issue) => `${issue.path ?? ""} ${issue.message}`.trim()).join("；")}`,
    );
  }
}

function checkDifficulty(value: string | undefined): void {
  if (value !== undefined && !(DIFFICULTIES as readonly string[]).includes(value))
    throw new Error("difficulty 只能是 easy、medium 或 hard");
}

/** The payload of a proposal of type `T` before the runtime gives it its id. */
type Proposed<T extends ProposalEventType> = Omit<ProposalPayloads[T], "id">;

function propose<T extends ProposalEventType>(context: ToolContext, type: T, proposal: Proposed<T>): string {
  const id = newProposalId();
  // The payload is checked per type above; the spread into the union needs the one cast.
  context.emit({ type, chatId: context.chatId, proposal: { id, ...proposal } } as unknown as RuntimeEvent);
  return id;
}

const cut = (text: string, length: number) => (text.length > length ? `${text.slice(0, length)}…` : text);
const optionalReason = (reason: string | undefined) => (reason?.trim() ? { reason: reason.trim() } : {});

async function fetchQuestion(context: ToolContext, id: string, signal?: AbortSignal): Promise<Question> {
  return bankRequest<Question>(
    context.knowledge,
    "GET",
    `/api/q/questions/${segment(id)}`,
    undefined,
    signal,
  );
}

export const proposalTools: ToolSpec[] = [
  defineTool({
    name: "propose_category",
    title: "提议分类",
    description:
      "提议新建一个分类（action=create），或修改已有分类（action=update，需 targetId）。只生成待确认卡片。",
    source: "knowledge",
    effect: "propose",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        action: T.Union([T.Literal("create"), T.Literal("update")]),
        name: T.String(),
        description: T.Optional(T.String()),
        parentId: T.Optional(T.Union([T.String(), T.Null()])),
        sortOrder: T.Optional(T.Number()),
        targetId: T.Optional(T.String({ description: "要修改的分类 id（action=update 时必填）" })),
        reason: T.Optional(T.String()),
      }),
    async execute(context, args, signal) {
      const name = args.name.trim();
      if (!name) throw new Error("分类名称不能为空");
      const categories = await bankRequest<Category[]>(
        context.knowledge,
        "GET",
        "/api/q/categories",
        undefined,
        signal,
      );
      if (args.parentId && !categories.some((category) => category.id === args.parentId))
        throw new Error(`上级分类 ${args.parentId} 不存在`);
      const after: CategoryFields = { name };
      if (args.description !== undefined) after.description = args.description;
      if (args.parentId !== undefined) after.parentId = args.parentId;
      if (args.sortOrder !== undefined) after.sortOrder = args.sortOrder;
      const proposal: Proposed<"category/proposed"> = {
        action: args.action,
        after,
        ...optionalReason(args.reason),
      };
      if (args.action === "update") {
        const target = categories.find((category) => category.id === args.targetId);
        if (!target) throw new Error("修改分类需要有效的 targetId");
        proposal.target = { id: target.id };
        proposal.before = {
          name: target.name,
          description: target.description ?? "",
          parentId: target.parentId ?? null,
          sortOrder: target.sortOrder ?? 0,
        };
      }
      const id = propose(context, "category/proposed", proposal);
      return `已生成分类提议「${name}」（${id}），等待用户确认。`;
    },
  }),
  defineTool({
    name: "propose_questions",
    title: "提议新增题目",
    description: "提议向题库新增一道或多道题目（最多 20 道）。只生成待确认卡片，用户应用后才保存。",
    source: "knowledge",
    effect: "propose",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        questions: T.Array(draftSchema(T), { minItems: 1, maxItems: 20 }),
        categoryId: T.Optional(
          T.String({
            description:
              "题目归入的分类 id：题库中已有分类的 id，或本次对话中新分类提议返回的提议 id（用户应用该分类后题目随之归入）",
          }),
        ),
        difficulty: T.Optional(T.String()),
        tags: T.Optional(T.Array(T.String())),
        reason: T.Optional(T.String()),
      }),
    async execute(context, args) {
      checkDifficulty(args.difficulty);
      const drafts = args.questions.map((question) => normalizeDraft(question));
      drafts.forEach(requireValidDraft);
      const batchId =
        drafts.length > 1 ? `batch-${Date.now().toString(36)}-${randomBytes(3).toString("hex")}` : undefined;
      const ids = drafts.map((question) =>
        propose(context, "question/proposed", {
          question,
          ...(args.categoryId ? { categoryId: args.categoryId } : {}),
          ...(args.difficulty ? { difficulty: args.difficulty } : {}),
          ...(args.tags?.length ? { tags: args.tags } : {}),
          ...(batchId ? { batchId, source: { conversationId: context.chatId } } : {}),
          ...optionalReason(args.reason),
        }),
      );
      return `已生成 ${ids.length} 条新增题目提议（${ids.join("、")}），等待用户确认。`;
    },
  }),
  defineTool({
    name: "propose_question_update",
    title: "提议修改题目",
    description: "提议修改一道已有题目：分类、难度、题干、答案、解析、选项、标签或状态。只生成待确认卡片。",
    source: "knowledge",
    effect: "propose",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        questionId: T.String(),
        categoryId: T.Optional(T.Union([T.String(), T.Null()])),
        difficulty: T.Optional(T.Union([T.String(), T.Null()])),
        title: T.Optional(T.String()),
        answer: T.Optional(T.String()),
        analysis: T.Optional(T.String()),
        options: T.Optional(
          T.Array(T.Object({ label: T.String(), text: T.String(), isAnswer: T.Optional(T.Boolean()) })),
        ),
        tags: T.Optional(T.Array(T.Object({ kind: T.String(), value: T.String() }))),
        status: T.Optional(T.String()),
        reason: T.Optional(T.String()),
      }),
    async execute(context, args, signal) {
      if (args.difficulty) checkDifficulty(args.difficulty);
      const current = await fetchQuestion(context, args.questionId, signal);
      const beforeContent = {
        title: contentToPlainText(current.title),
        answer: contentToPlainText(current.answer),
        analysis: contentToPlainText(current.analysis),
        options: (current.options ?? []).map((option) => ({
          label: option.label ?? "",
          text: contentToPlainText(option.value),
        })),
      };
      const afterContent = {
        title: args.title ?? beforeContent.title,
        answer: args.answer ?? beforeContent.answer,
        analysis: args.analysis ?? beforeContent.analysis,
        options: args.options
          ? args.options.map((option) => ({
              label: option.label,
              text: option.text,
              isAnswer: option.isAnswer === true,
            }))
          : (current.options ?? []).map((option) => ({
              label: option.label ?? "",
              text: contentToPlainText(option.value),
              isAnswer: option.isAnswer === true,
            })),
      };
      const changed: QuestionTextField[] = (["title", "answer", "analysis"] as const).filter(
        (key) => args[key] !== undefined && args[key] !== beforeContent[key],
      );
      if (args.options) changed.push("options");
      if (changed.includes("title") && !afterContent.title.trim()) throw new Error("题干不能改为空");
      const before = { categoryId: current.categoryId ?? null, difficulty: current.difficulty ?? null };
      const after = {
        categoryId: args.categoryId === undefined ? before.categoryId : args.categoryId,
        difficulty: args.difficulty === undefined ? before.difficulty : args.difficulty,
      };
      const nothing =
        changed.length === 0 &&
        after.categoryId === before.categoryId &&
        after.difficulty === before.difficulty &&
        !args.tags &&
        !args.status;
      if (nothing) throw new Error("提议没有任何改动");
      const title = cut(beforeContent.title, 200);
      const proposal: Proposed<"question/update-proposed"> = {
        questionId: current.id,
        title,
        before,
        after,
        ...optionalReason(args.reason),
      };
      if (changed.length > 0) proposal.content = { changed, before: beforeContent, after: afterContent };
      if (args.tags) proposal.tags = args.tags;
      if (args.status) proposal.status = args.status;
      const id = propose(context, "question/update-proposed", proposal);
      return `已生成修改题目提议「${cut(title, 30)}」（${id}），等待用户确认。`;
    },
  }),
  defineTool({
    name: "propose_question_delete",
    title: "提议删除题目",
    description: "提议删除一道或多道题目（最多 50 道）。只生成待确认卡片，用户确认后才删除。",
    source: "knowledge",
    effect: "propose",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        questionIds: T.Array(T.String(), { minItems: 1, maxItems: 50 }),
        reason: T.Optional(T.String()),
      }),
    async execute(context, args, signal) {
      const ids = [...new Set(args.questionIds)];
      const questions = await Promise.all(ids.map((id) => fetchQuestion(context, id, signal)));
      const id = propose(context, "question/delete-proposed", {
        questions: questions.map((question) => ({
          id: question.id,
          title: cut(contentToPlainText(question.title), 200),
          type: question.type,
          ...(question.categoryName ? { categoryName: question.categoryName } : {}),
        })),
        ...optionalReason(args.reason),
      });
      return `已生成删除 ${questions.length} 道题的提议（${id}），等待用户确认。`;
    },
  }),
  defineTool({
    name: "propose_paper",
    title: "提议组卷",
    description: "用题库中已有的题目提议新建一份试卷（一个题块）。只生成待确认卡片。",
    source: "knowledge",
    effect: "propose",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        title: T.String(),
        description: T.Optional(T.String()),
        timeLimit: T.Optional(T.Number({ minimum: 0 })),
        totalScore: T.Optional(T.Number({ minimum: 0 })),
        sectionTitle: T.String(),
        questionIds: T.Array(T.String(), { minItems: 1, maxItems: 200 }),
        reason: T.Optional(T.String()),
      }),
    async execute(context, args, signal) {
      if (!args.title.trim()) throw new Error("试卷标题不能为空");
      const ids = [...new Set(args.questionIds)];
      const questions = await Promise.all(ids.map((id) => fetchQuestion(context, id, signal)));
      const paper: PaperProposal["paper"] = { title: args.title.trim() };
      if (args.description) paper.description = args.description;
      if (args.timeLimit) paper.timeLimit = args.timeLimit;
      if (args.totalScore) paper.totalScore = args.totalScore;
      const id = propose(context, "paper/proposed", {
        paper,
        sectionTitle: args.sectionTitle.trim() || "新题块",
        questions: questions.map((question) => ({
          id: question.id,
          type: question.type,
          title: cut(contentToPlainText(question.title), 200),
          ...(question.categoryName ? { categoryName: question.categoryName } : {}),
          ...(question.difficulty ? { difficulty: question.difficulty } : {}),
        })),
        ...optionalReason(args.reason),
      });
      return `已生成组卷提议「${args.title.trim()}」（${questions.length} 道题，${id}），等待用户确认。`;
    },
  }),
  defineTool({
    name: "propose_paper_update",
    title: "提议修改试卷",
    description:
      "提议修改试卷的标题、说明、限时、总分或题块结构，或删除试卷（delete=true）。只生成待确认卡片。",
    source: "knowledge",
    effect: "propose",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        paperId: T.String(),
        delete: T.Optional(T.Boolean()),
        title: T.Optional(T.String()),
        description: T.Optional(T.String()),
        timeLimit: T.Optional(T.Number({ minimum: 0 })),
        totalScore: T.Optional(T.Number({ minimum: 0 })),
        sections: T.Optional(
          T.Array(
            T.Object({
              title: T.String(),
              description: T.Optional(T.String()),
              items: T.Array(T.Object({ questionId: T.String(), score: T.Number({ minimum: 0 }) })),
            }),
          ),
        ),
        reason: T.Optional(T.String()),
      }),
    async execute(context, args, signal) {
      const paper = await bankRequest<PaperDetail>(
        context.knowledge,
        "GET",
        `/api/q/papers/${segment(args.paperId)}`,
        undefined,
        signal,
      );
      const sections = paper.sections ?? [];
      const before = {
        title: paper.title,
        ...(paper.timeLimit != null ? { timeLimit: paper.timeLimit } : {}),
        ...(paper.totalScore != null ? { totalScore: paper.totalScore } : {}),
        sections: sections.map((section) => ({
          id: section.id,
          title: section.title,
          items: (section.items ?? []).map((item) => ({ score: item.score ?? 0 })),
        })),
      };
      const afterSections = args.sections
        ? args.sections.map((section) => ({
            title: section.title,
            ...(section.description ? { description: section.description } : {}),
            items: section.items,
          }))
        : sections.map((section) => ({
            id: section.id,
            title: section.title,
            items: (section.items ?? []).map((item) => ({
              questionId: item.questionId,
              score: item.score ?? 0,
            })),
          }));
      if (args.sections) {
        const wanted = [
          ...new Set(args.sections.flatMap((section) => section.items.map((item) => item.questionId))),
        ];
        await Promise.all(wanted.map((id) => fetchQuestion(context, id, signal)));
      }
      const timeLimit = args.timeLimit ?? paper.timeLimit;
      const totalScore = args.totalScore ?? paper.totalScore;
      const after = {
        title: args.title?.trim() || paper.title,
        ...((args.description ?? paper.description)
          ? { description: args.description ?? paper.description ?? "" }
          : {}),
        ...(timeLimit != null ? { timeLimit } : {}),
        ...(totalScore != null ? { totalScore } : {}),
        sections: afterSections,
      };
      const id = propose(context, "paper/update-proposed", {
        paperId: paper.id,
        title: paper.title,
        ...(args.delete ? { delete: true } : {}),
        before,
        after,
        ...optionalReason(args.reason),
      });
      return `已生成${args.delete ? "删除" : "修改"}试卷「${paper.title}」的提议（${id}），等待用户确认。`;
    },
  }),
];
