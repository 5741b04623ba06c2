// Running a skill: the text is split into paragraphs, the model is asked for structured
// questions chunk by chunk, every draft is checked, and progress and the drafts go out as
// skill events. Runs can be cancelled.
import type { RuntimeEvent, SkillDraft, SkillEvent } from "@varnel/protocol";
import { completeJson } from "../pi/json-completion";
import type { AnyModel, Engine } from "../pi/types";
import type { EventFields, EventSink } from "../protocol/events";
import type { Capability } from "./capabilities";
import { checkDraft, DIFFICULTIES, normalizeDraft, QUESTION_TYPES } from "./draft-question";
import { chunkParagraphs, type Paragraph, splitParagraphs } from "./paragraphs";

export type SkillOptions = {
  questionTypes?: string[];
  instructions?: string;
  difficulty?: string;
  questionsPerChunk: number;
};

export type SkillInput = { documentName: string; text: string; options: SkillOptions };

export type Draft = SkillDraft;

export type SkillOutcome = { state: "completed" | "cancelled" | "failed"; drafts: Draft[]; summary: string };

type SkillJob = {
  engine: Engine;
  model: AnyModel;
  apiKey: string | undefined;
  runId: string;
  capability: Capability;
  input: SkillInput;
  emit: EventSink;
  categoryId?: string;
};

const running = new Map<string, AbortController>();

export const isSkillRunning = (runId: string): boolean => running.has(runId);

export function cancelSkill(runId: string): boolean {
  const controller = running.get(runId);
  if (!controller) return false;
  controller.abort();
  return true;
}

const TYPE_LABELS: Record<string, string> = {
  single_choice: "单选题",
  multiple_choice: "多选题",
  composite: "综合题",
  short_answer: "简答题",
  fill_in_the_blank: "填空题",
};

function systemPrompt(job: SkillJob): string {
  const { options } = job.input;
  const generate = job.capability.options === "generate";
  const lines = [
    generate
      ? "你是出题助手。根据用户给出的参考资料编写新的考试题目，题目必须能从资料中找到依据。"
      : "你是题目整理助手。把用户给出的现成题目逐题整理成结构化数据，保留原文措辞，不要改写、不要新编题目，不要遗漏。",
    "只输出一个 JSON 对象，不要输出其他文字。格式：",
    '{"questions":[{"type":"single_choice","title":"题干","options":[{"label":"A","text":"选项内容","isAnswer":false}],"answer":null,"analysis":"解析或 null","subQuestions":[],"paragraphs":[起始段号,结束段号]}]}',
    `type 只能是：${QUESTION_TYPES.map((type) => `${type}（${TYPE_LABELS[type]}）`).join("、")}。`,
    "选择题用 options 列出选项并用 isAnswer 标出正确项，answer 可为 null；其他题型把参考答案写在 answer 里，不要 options。综合题把小题放在 subQuestions 里（小题不能是综合题）。",
    "paragraphs 写这道题所依据的段落编号（即 [#n] 中的 n）。原文没有答案或解析时填 null，不要编造。",
  ];
  if (options.questionTypes?.length) lines.push(`只使用这些题型：${options.questionTypes.join("、")}。`);
  if (generate) {
    lines.push(`这一部分资料最多出 ${options.questionsPerChunk} 道题。`);
    if (options.difficulty) lines.push(`目标难度：${options.difficulty}。`);
  } else {
    lines.push(`这一部分最多有 ${options.questionsPerChunk} 道题；原文有几道就输出几道。`);
  }
  if (options.instructions) lines.push(`用户的附加要求：${options.instructions}`);
  return lines.join("\n");
}

function chunkPrompt(chunk: Paragraph[]): string {
  return chunk.map((paragraph) => `[#${paragraph.index}] ${paragraph.text}`).join("\n\n");
}

async function askModel(job: SkillJob, chunk: Paragraph[], signal: AbortSignal): Promise<unknown[]> {
  const parsed = (await completeJson({
    engine: job.engine,
    model: job.model,
    apiKey: job.apiKey,
    systemPrompt: systemPrompt(job),
    user: chunkPrompt(chunk),
    maxTokens: Math.min(job.model.maxTokens || 16_384, 16_384),
    signal,
  })) as { questions?: unknown };
  if (!Array.isArray(parsed?.questions)) throw new Error("模型返回的 JSON 缺少 questions 列表");
  return parsed.questions;
}

function toDraft(raw: unknown, chunk: Paragraph[], job: SkillJob, number: number): Draft {
  const question = normalizeDraft(raw);
  const first = chunk[0] as Paragraph;
  const last = chunk[chunk.length - 1] as Paragraph;
  const cited = (raw as { paragraphs?: unknown })?.paragraphs;
  let range: [number, number] = [first.index, last.index];
  if (Array.isArray(cited) && cited.length >= 1 && cited.every((value) => Number.isInteger(value))) {
    const from = cited[0] as number;
    const to = (cited[cited.length - 1] as number) ?? from;
    if (from >= first.index && to <= last.index && from <= to) range = [from, to];
  }
  const page = chunk.find((paragraph) => paragraph.index === range[0])?.page ?? null;
  return {
    id: `d${number}`,
    question,
    issues: checkDraft(question, job.input.options.questionTypes),
    source: { documentName: job.input.documentName, paragraphs: range, page },
  };
}

const summaryOf = (drafts: Draft[], prefix: string) => {
  const flagged = drafts.filter((draft) => draft.issues.some((issue) => issue.severity === "error")).length;
  return `${prefix} ${drafts.length} 道候选题${flagged ? `，其中 ${flagged} 道需修正` : ""}。`;
};

/** Runs a skill to its end, emitting its events; the outcome is also answered. */
export async function runSkillJob(job: SkillJob): Promise<SkillOutcome> {
  const controller = new AbortController();
  running.set(job.runId, controller);
  const { runId } = job;
  // Each type's fields are checked against the event union; the spread needs the one cast.
  const emit = <T extends SkillEvent["type"]>(type: T, fields: EventFields<T, "runId">) =>
    job.emit({ type, runId, ...fields } as RuntimeEvent);
  emit("skill/started", {
    capabilityId: job.capability.id,
    ...(job.categoryId ? { categoryId: job.categoryId } : {}),
  });
  const drafts: Draft[] = [];
  const generate = job.capability.options === "generate";
  try {
    const paragraphs = splitParagraphs(job.input.text);
    if (paragraphs.length === 0) throw new Error("文本为空");
    const chunks = chunkParagraphs(paragraphs, {
      questionsPerChunk: generate ? undefined : job.input.options.questionsPerChunk,
      maxChars: generate ? 3000 : 6000,
    });
    emit("skill/progress", {
      message: `共 ${paragraphs.length} 段，分 ${chunks.length} 批处理。`,
      done: 0,
      total: chunks.length,
    });
    let failures = 0;
    let lastError: unknown;
    for (const [index, chunk] of chunks.entries()) {
      if (controller.signal.aborted) break;
      try {
        const questions = (await askModel(job, chunk, controller.signal)).slice(
          0,
          generate ? job.input.options.questionsPerChunk : 12,
        );
        for (const raw of questions) drafts.push(toDraft(raw, chunk, job, drafts.length + 1));
        emit("skill/progress", {
          message: `第 ${index + 1} 批：得到 ${questions.length} 道题。`,
          done: index + 1,
          total: chunks.length,
        });
      } catch (error) {
        if (controller.signal.aborted) break;
        const message = (error as Error).message;
        failures += 1;
        lastError = error;
        emit("skill/progress", {
          message: `第 ${index + 1} 批失败：${message}`,
          done: index + 1,
          total: chunks.length,
          level: "warn",
        });
      }
    }
    if (controller.signal.aborted) {
      const summary = summaryOf(drafts, "已取消，保留已得到的");
      emit("skill/cancelled", { drafts, summary });
      return { state: "cancelled", drafts, summary };
    }
    if (failures === chunks.length) throw lastError;
    const summary = summaryOf(drafts, generate ? "共编写" : "共整理出");
    emit("skill/completed", { drafts, summary });
    return { state: "completed", drafts, summary };
  } catch (error) {
    if (controller.signal.aborted) {
      const summary = summaryOf(drafts, "已取消，保留已得到的");
      emit("skill/cancelled", { drafts, summary });
      return { state: "cancelled", drafts, summary };
    }
    const message = (error as Error).message || "技能运行失败";
    emit("skill/failed", { error: { message } });
    return { state: "failed", drafts, summary: message };
  } finally {
    running.delete(runId);
  }
}

export function readSkillOptions(value: Record<string, unknown> | undefined): SkillOptions {
  const options = value ?? {};
  const types = Array.isArray(options.questionTypes)
    ? options.questionTypes.filter(
        (type): type is string =>
          typeof type === "string" && (QUESTION_TYPES as readonly string[]).includes(type),
      )
    : undefined;
  const perChunk =
    typeof options.questionsPerChunk === "number" && Number.isFinite(options.questionsPerChunk)
      ? Math.floor(options.questionsPerChunk)
      : 5;
  const result: SkillOptions = { questionsPerChunk: Math.min(12, Math.max(1, perChunk)) };
  if (types?.length) result.questionTypes = types;
  if (typeof options.instructions === "string" && options.instructions.trim())
    result.instructions = options.instructions.trim().slice(0, 2000);
  if (
    typeof options.difficulty === "string" &&
    (DIFFICULTIES as readonly string[]).includes(options.difficulty)
  )
    result.difficulty = options.difficulty;
  return result;
}
