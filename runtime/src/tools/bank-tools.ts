// Read-only question-bank tools: search and read questions, categories, tags, papers and an
// overview, over the server's HTTP API as the signed-in user.
import {
  type Category,
  contentToPlainText,
  type Paper,
  type PaperDetail,
  type Question,
  type SubQuestion,
} from "@varnel/protocol";
import { bankRequest, segment } from "./bank-client";
import { defineTool, type ToolSpec } from "./types";

const cut = (text: string, length: number) => (text.length > length ? `${text.slice(0, length)}…` : text);

/** A question, or a composite question's part, which carries no category, status or tags. */
type Summarised = SubQuestion &
  Partial<Pick<Question, "categoryId" | "categoryName" | "status" | "tags" | "subQuestions">>;

export function questionSummary(question: Summarised, full = false): Record<string, unknown> {
  const length = full ? 4000 : 200;
  return {
    id: question.id,
    type: question.type,
    title: cut(contentToPlainText(question.title), length),
    options: question.options?.map((option) => ({
      label: option.label,
      text: cut(contentToPlainText(option.value), full ? 1000 : 80),
      isAnswer: option.isAnswer === true,
    })),
    answer: cut(contentToPlainText(question.answer), full ? 2000 : 120),
    ...(full ? { analysis: cut(contentToPlainText(question.analysis), 2000) } : {}),
    ...(question.subQuestions?.length
      ? {
          subQuestions: question.subQuestions.map(
            (sub): Record<string, unknown> => questionSummary(sub, full),
          ),
        }
      : {}),
    categoryId: question.categoryId ?? null,
    categoryName: question.categoryName ?? null,
    difficulty: question.difficulty,
    status: question.status ?? "active",
    tags: question.tags ?? [],
  };
}

const json = (value: unknown) => JSON.stringify(value);

const TYPES = ["single_choice", "multiple_choice", "composite", "short_answer", "fill_in_the_blank"] as const;

export const bankTools: ToolSpec[] = [
  defineTool({
    name: "bank_overview",
    title: "题库概况",
    description: "统计当前题库：题目总数、各题型数量、分类、试卷与标签数量。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) => T.Object({}),
    async execute(context, _args, signal) {
      const k = context.knowledge;
      const count = async (filters: Record<string, string>) =>
        (
          await bankRequest<{ total: number }>(
            k,
            "POST",
            "/api/q/questions/list",
            { page: 1, pageSize: 1, filters },
            signal,
          )
        ).total;
      const [total, categories, papers, tags, ...byType] = await Promise.all([
        count({}),
        bankRequest<Category[]>(k, "GET", "/api/q/categories", undefined, signal),
        bankRequest<Paper[]>(k, "GET", "/api/q/papers", undefined, signal),
        bankRequest<unknown[]>(k, "GET", "/api/q/question-tags", undefined, signal),
        ...TYPES.map((type) => count({ type })),
      ]);
      return json({
        questionTotal: total,
        byType: Object.fromEntries(TYPES.map((type, index) => [type, byType[index]])),
        categories: categories.length,
        categoryNames: categories.slice(0, 40).map((category) => category.name),
        papers: papers.length,
        tags: tags.length,
      });
    },
  }),
  defineTool({
    name: "search_questions",
    title: "搜索题目",
    description: "按关键词、题型、难度、分类或标签搜索题库中的题目，分页返回摘要。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) =>
      T.Object({
        search: T.Optional(T.String({ description: "题目文字中的关键词" })),
        type: T.Optional(
          T.String({
            description:
              "题型，多个用逗号分隔：single_choice,multiple_choice,composite,short_answer,fill_in_the_blank",
          }),
        ),
        difficulty: T.Optional(T.String({ description: "easy、medium 或 hard" })),
        categoryId: T.Optional(T.String({ description: "分类 id；null 表示未分类" })),
        tags: T.Optional(T.Array(T.String())),
        page: T.Optional(T.Number({ minimum: 1 })),
        pageSize: T.Optional(T.Number({ minimum: 1, maximum: 20 })),
      }),
    async execute(context, args, signal) {
      const filters: Record<string, unknown> = {};
      for (const key of ["search", "type", "difficulty", "categoryId"] as const)
        if (args[key]) filters[key] = args[key];
      if (args.tags?.length) filters.tags = args.tags;
      const page = await bankRequest<{ data: Question[]; total: number }>(
        context.knowledge,
        "POST",
        "/api/q/questions/list",
        {
          page: Math.floor(args.page ?? 1),
          pageSize: Math.min(20, Math.floor(args.pageSize ?? 10)),
          filters,
        },
        signal,
      );
      return json({ total: page.total, questions: page.data.map((question) => questionSummary(question)) });
    },
  }),
  defineTool({
    name: "get_question",
    title: "读取题目",
    description: "按 id 读取一道题的完整内容（题干、选项、答案、解析、分类、标签）。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) => T.Object({ id: T.String() }),
    async execute(context, args, signal) {
      const question = await bankRequest<Question>(
        context.knowledge,
        "GET",
        `/api/q/questions/${segment(args.id)}`,
        undefined,
        signal,
      );
      return json(questionSummary(question, true));
    },
  }),
  defineTool({
    name: "list_categories",
    title: "列出分类",
    description: "列出题库的全部分类（id、名称、上级分类、排序）。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) => T.Object({}),
    async execute(context, _args, signal) {
      const categories = await bankRequest<Category[]>(
        context.knowledge,
        "GET",
        "/api/q/categories",
        undefined,
        signal,
      );
      return json(
        categories.map(({ id, name, parentId, sortOrder, description }) => ({
          id,
          name,
          parentId: parentId ?? null,
          sortOrder,
          description,
        })),
      );
    },
  }),
  defineTool({
    name: "list_tags",
    title: "列出标签",
    description: "列出题目标签及其使用次数。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) => T.Object({}),
    async execute(context, _args, signal) {
      return json(
        await bankRequest<unknown[]>(context.knowledge, "GET", "/api/q/question-tags", undefined, signal),
      );
    },
  }),
  defineTool({
    name: "list_papers",
    title: "列出试卷",
    description: "列出题库中的试卷（id、标题、状态、限时、总分）。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) => T.Object({}),
    async execute(context, _args, signal) {
      const papers = await bankRequest<Paper[]>(context.knowledge, "GET", "/api/q/papers", undefined, signal);
      return json(
        papers.map(({ id, title, status, timeLimit, totalScore }) => ({
          id,
          title,
          status,
          timeLimit,
          totalScore,
        })),
      );
    },
  }),
  defineTool({
    name: "get_paper",
    title: "读取试卷",
    description: "按 id 读取一份试卷的结构：题块、每个题块的题目与分值。",
    source: "knowledge",
    effect: "read",
    needsKnowledge: true,
    schema: (T) => T.Object({ id: T.String() }),
    async execute(context, args, signal) {
      const paper = await bankRequest<PaperDetail>(
        context.knowledge,
        "GET",
        `/api/q/papers/${segment(args.id)}`,
        undefined,
        signal,
      );
      return json({
        id: paper.id,
        title: paper.title,
        description: paper.description ?? null,
        timeLimit: paper.timeLimit ?? null,
        totalScore: paper.totalScore ?? null,
        sections: (paper.sections ?? []).map((section) => ({
          id: section.id,
          title: section.title,
          items: (section.items ?? []).map((item) => ({
            questionId: item.questionId,
            score: item.score ?? 0,
            title: cut(contentToPlainText(item.question?.title), 120),
          })),
        })),
      });
    },
  }),
];
