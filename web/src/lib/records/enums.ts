// The bank's enumerations with their Chinese labels, in the order every choice list shows them.
// The wire values are the protocol's; each label table is keyed by them, so a value added there
// fails to compile here until it has a label.
import type * as wire from "@varnel/protocol";

export type Choice<T extends string> = { label: string; value: T };

export type QuestionType = wire.QuestionType;
export const QuestionType = {
  SingleChoice: "single_choice",
  MultipleChoice: "multiple_choice",
  Composite: "composite",
  ShortAnswer: "short_answer",
  FillInTheBlank: "fill_in_the_blank",
} as const satisfies Record<string, QuestionType>;

export const QUESTION_TYPE_LABELS: Record<QuestionType, string> = {
  single_choice: "单选题",
  multiple_choice: "多选题",
  composite: "综合题",
  short_answer: "简答题",
  fill_in_the_blank: "填空题",
};
export const QUESTION_TYPES: readonly QuestionType[] = Object.values(QuestionType);

export type Difficulty = wire.Difficulty;
export const Difficulty = { Easy: "easy", Medium: "medium", Hard: "hard" } as const satisfies Record<
  string,
  Difficulty
>;

export const DIFFICULTY_LABELS: Record<Difficulty, string> = { easy: "简单", medium: "中等", hard: "困难" };
export type BadgeColour = "green" | "yellow" | "red";
export const DIFFICULTY_BADGES: Record<Difficulty, BadgeColour> = {
  easy: "green",
  medium: "yellow",
  hard: "red",
};
export const DIFFICULTIES: readonly Difficulty[] = Object.values(Difficulty);

export type QuestionStatus = wire.QuestionStatus;
export const QuestionStatus = {
  Active: "active",
  Draft: "draft",
  Archived: "archived",
} as const satisfies Record<string, QuestionStatus>;
export const QUESTION_STATUS_LABELS: Record<QuestionStatus, string> = {
  active: "启用",
  draft: "草稿",
  archived: "已归档",
};
export const QUESTION_STATUSES: readonly QuestionStatus[] = Object.values(QuestionStatus);

export type PaperStatus = wire.PaperStatus;
export const PaperStatus = { Published: "published", Draft: "draft" } as const satisfies Record<
  string,
  PaperStatus
>;
export const PAPER_STATUS_LABELS: Record<PaperStatus, string> = { published: "已发布", draft: "草稿" };
export const PAPER_STATUSES: readonly PaperStatus[] = Object.values(PaperStatus);

export type TagKind = wire.TagKind;
export const TagKind = {
  Knowledge: "knowledge",
  Source: "source",
  Year: "year",
  Exam: "exam",
} as const satisfies Record<string, TagKind>;
export const TAG_KIND_LABELS: Record<TagKind, string> = {
  knowledge: "知识点",
  source: "来源",
  year: "年份",
  exam: "考试类型",
};
export const TAG_KINDS: readonly TagKind[] = Object.values(TagKind);

function choices<T extends string>(values: readonly T[], labels: Record<T, string>): Choice<T>[] {
  return values.map((value) => ({ label: labels[value], value }));
}

export const QUESTION_TYPE_CHOICES: readonly Choice<QuestionType>[] = choices(
  QUESTION_TYPES,
  QUESTION_TYPE_LABELS,
);
export const DIFFICULTY_CHOICES: readonly Choice<Difficulty>[] = choices(DIFFICULTIES, DIFFICULTY_LABELS);
export const QUESTION_STATUS_CHOICES: readonly Choice<QuestionStatus>[] = choices(
  QUESTION_STATUSES,
  QUESTION_STATUS_LABELS,
);
export const PAPER_STATUS_CHOICES: readonly Choice<PaperStatus>[] = choices(
  PAPER_STATUSES,
  PAPER_STATUS_LABELS,
);
export const TAG_KIND_CHOICES: readonly Choice<TagKind>[] = choices(TAG_KINDS, TAG_KIND_LABELS);

export function isQuestionType(value: unknown): value is QuestionType {
  return typeof value === "string" && (QUESTION_TYPES as readonly string[]).includes(value);
}
export function isDifficulty(value: unknown): value is Difficulty {
  return typeof value === "string" && (DIFFICULTIES as readonly string[]).includes(value);
}
export function isQuestionStatus(value: unknown): value is QuestionStatus {
  return typeof value === "string" && (QUESTION_STATUSES as readonly string[]).includes(value);
}
export function isTagKind(value: unknown): value is TagKind {
  return typeof value === "string" && (TAG_KINDS as readonly string[]).includes(value);
}

/** Single and multiple choice carry options; no other type does. */
export function isChoiceType(type: unknown): boolean {
  return type === QuestionType.SingleChoice || type === QuestionType.MultipleChoice;
}

/** The label of a known type, otherwise the value itself. */
export function questionTypeLabel(value: string): string {
  return isQuestionType(value) ? QUESTION_TYPE_LABELS[value] : value;
}
export function difficultyLabel(value: string): string {
  return isDifficulty(value) ? DIFFICULTY_LABELS[value] : value;
}
/** What a list cell shows: the label, or "未知题型" for a value outside the enumeration. */
export function questionTypeCellLabel(value: unknown): string {
  return isQuestionType(value) ? QUESTION_TYPE_LABELS[value] : "未知题型";
}
export function difficultyCellLabel(value: unknown): string {
  return isDifficulty(value) ? DIFFICULTY_LABELS[value] : "未知";
}
/** A record without `status` counts as active. */
export function questionStatusOf(question: { status?: string | null }): QuestionStatus {
  return isQuestionStatus(question.status) ? question.status : QuestionStatus.Active;
}
export function questionStatusLabel(value: string | null | undefined): string {
  return isQuestionStatus(value)
    ? QUESTION_STATUS_LABELS[value]
    : value
      ? value
      : QUESTION_STATUS_LABELS.active;
}
/** Any value other than "published" shows as draft. */
export function paperStatusLabel(value: unknown): string {
  return value === PaperStatus.Published ? PAPER_STATUS_LABELS.published : PAPER_STATUS_LABELS.draft;
}
export function tagKindLabel(value: string): string {
  return isTagKind(value) ? TAG_KIND_LABELS[value] : value;
}
