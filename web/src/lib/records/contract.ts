// The bank contract: the question write rule as a schema, and its issues as plain records.
import type * as wire from "@varnel/protocol";
import { z } from "zod";
import zhCNLocale from "zod/v4/locales/zh-CN.js";
import { isJSONContent, type JSONContent } from "./content";
import {
  DIFFICULTIES,
  type Difficulty,
  QUESTION_STATUSES,
  QUESTION_TYPES,
  type QuestionStatus,
  type QuestionType,
  TAG_KINDS,
  type TagKind,
} from "./enums";

const INVALID_CONTENT_MESSAGE = "非法 JSONContent";

const jsonContentSchema = z.custom<JSONContent>(isJSONContent, { error: INVALID_CONTENT_MESSAGE });

const questionTypeSchema = z.enum(QUESTION_TYPES as [QuestionType, ...QuestionType[]]);
const difficultySchema = z.enum(DIFFICULTIES as [Difficulty, ...Difficulty[]]);
const questionStatusSchema = z.enum(QUESTION_STATUSES as [QuestionStatus, ...QuestionStatus[]]);
const tagKindSchema = z.enum(TAG_KINDS as [TagKind, ...TagKind[]]);

const questionOptionWriteSchema = z.object({
  label: z.string(),
  value: jsonContentSchema,
  isAnswer: z.boolean().default(false),
});

const questionTagWriteSchema = z.object({ kind: tagKindSchema, value: z.string().min(1) });

export const questionCreateSchema = z.object({
  id: z.string().optional(),
  type: questionTypeSchema,
  title: jsonContentSchema,
  answer: jsonContentSchema.nullable(),
  analysis: jsonContentSchema.nullable(),
  categoryId: z.string().nullable().optional(),
  difficulty: difficultySchema.optional(),
  options: z.array(questionOptionWriteSchema).nullable().optional(),
  tags: z.array(questionTagWriteSchema).optional(),
  status: questionStatusSchema.optional(),
  get subQuestions() {
    return z.array(questionCreateSchema).optional();
  },
});

/** An update may name the revision it was made from; the server refuses it once the question moved on. */
export const questionUpdateSchema = questionCreateSchema.extend({
  id: z.string(),
  baseRevision: z.number().int().positive().optional(),
  /** What the write is, for the question's history; an edit when left out. */
  operation: z.enum(["edit", "archive", "ai_apply", "ai_undo"]).optional(),
});

/** The whole question as createQuestion and updateQuestion take it. */
export type QuestionWrite = wire.QuestionWrite;
/** What a caller may hand to createQuestion (`isAnswer` may be left out). */
export type QuestionWriteInput = z.input<typeof questionCreateSchema>;
export type QuestionUpdateInput = z.input<typeof questionUpdateSchema>;

/** True when every protocol record `T` passes the schema's input type and its output is such a record. */
type Describes<S extends z.ZodType, T> = [T] extends [z.input<S>]
  ? [z.output<S>] extends [T]
    ? true
    : false
  : false;

// Compile-time only: a schema that drifts from the protocol's record stops the build here.
const schemasDescribeTheProtocol: [
  Describes<typeof questionCreateSchema, wire.QuestionWrite>,
  Describes<typeof questionUpdateSchema, wire.QuestionWrite & wire.BaseRevision & { id: string }>,
] = [true, true];
void schemasDescribeTheProtocol;

export type ContractIssue = { message: string; path: string };

const zhCN = zhCNLocale().localeError;

/** Checks a value against one rule; no issues means it passes. Messages are in Chinese. */
function contractIssues(schema: z.ZodType, value: unknown): ContractIssue[] {
  const result = schema.safeParse(value, { error: zhCN });
  if (result.success) return [];
  return result.error.issues.map((issue) => ({
    message: issue.message,
    path: issue.path.map((segment) => String(segment)).join("."),
  }));
}

/** The create rule of a question, as the assistant paths check converted questions. */
export function validateQuestionWrite(value: unknown): ContractIssue[] {
  return contractIssues(questionCreateSchema, value);
}

export type ConvertedQuestionIssue = {
  severity: "error";
  code: "schema_error";
  message: string;
  path: string;
};

/** The contract check of a question converted from assistant output, one report per issue. */
export function convertedQuestionIssues(value: unknown): ConvertedQuestionIssue[] {
  return validateQuestionWrite(value).map((issue) => ({
    severity: "error",
    code: "schema_error",
    message: `转换后的题目不符合题库契约：${issue.message}`,
    path: issue.path,
  }));
}
