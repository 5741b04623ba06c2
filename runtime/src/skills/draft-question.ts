// Draft questions (what the model writes for proposals and skills) and their checks. Every
// problem becomes an issue with a code, a severity ("error" blocks nothing but is flagged;
// "warning" is a hint), a message for the user and the field path.
import type {
  QuestionType as BankQuestionType,
  Difficulty,
  DraftIssue,
  DraftOption,
  DraftQuestion,
} from "@varnel/protocol";

export const QUESTION_TYPES = [
  "single_choice",
  "multiple_choice",
  "composite",
  "short_answer",
  "fill_in_the_blank",
] as const satisfies readonly BankQuestionType[];
export type QuestionType = (typeof QUESTION_TYPES)[number];
export const DIFFICULTIES = ["easy", "medium", "hard"] as const satisfies readonly Difficulty[];

export type { DraftOption, DraftQuestion };
export type Issue = DraftIssue;

const text = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : "";

/** Coerces loosely shaped model output into a draft question (never throws). */
export function normalizeDraft(value: unknown, depth = 0): DraftQuestion {
  const raw = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  const question: DraftQuestion = { type: text(raw.type).trim(), title: text(raw.title).trim() };
  if (Array.isArray(raw.options)) {
    question.options = raw.options.map((option, index) => {
      const entry = (typeof option === "object" && option !== null ? option : { text: option }) as Record<
        string,
        unknown
      >;
      return {
        label: text(entry.label).trim() || String.fromCharCode(65 + index),
        text: text(entry.text ?? entry.value).trim(),
        isAnswer: entry.isAnswer === true,
      };
    });
  }
  const answer = text(raw.answer).trim();
  const analysis = text(raw.analysis).trim();
  question.answer = answer || null;
  question.analysis = analysis || null;
  if (depth === 0 && Array.isArray(raw.subQuestions) && raw.subQuestions.length > 0) {
    question.subQuestions = raw.subQuestions.map((sub) => normalizeDraft(sub, depth + 1));
  }
  // A choice question whose answer names labels ("AC") but whose options carry no marks.
  if (
    question.options &&
    !question.options.some((option) => option.isAnswer) &&
    answer &&
    /^[A-Z、,，\s]+$/.test(answer)
  ) {
    for (const option of question.options) option.isAnswer = answer.includes(option.label);
  }
  return question;
}

const isChoice = (type: string) => type === "single_choice" || type === "multiple_choice";

export function checkDraft(question: DraftQuestion, allowedTypes?: string[], path = ""): Issue[] {
  const at = (field: string) => (path ? `${path}.${field}` : field);
  const issues: Issue[] = [];
  if (!(QUESTION_TYPES as readonly string[]).includes(question.type)) {
    issues.push({
      code: "invalid_type",
      severity: "error",
      message: `未知题型「${question.type || "空"}」`,
      path: at("type"),
    });
  } else if (
    path === "" &&
    allowedTypes &&
    allowedTypes.length > 0 &&
    !allowedTypes.includes(question.type)
  ) {
    issues.push({
      code: "unexpected_type",
      severity: "warning",
      message: "题型不在本次要求的范围内",
      path: at("type"),
    });
  }
  if (!question.title)
    issues.push({ code: "empty_title", severity: "error", message: "题干为空", path: at("title") });
  const options = question.options ?? [];
  if (isChoice(question.type)) {
    if (options.length < 2)
      issues.push({
        code: "too_few_options",
        severity: "error",
        message: "选择题至少需要两个选项",
        path: at("options"),
      });
    options.forEach((option, index) => {
      if (!option.text)
        issues.push({
          code: "empty_option",
          severity: "error",
          message: `选项 ${option.label} 没有内容`,
          path: at(`options.${index}.text`),
        });
    });
    const labels = options.map((option) => option.label);
    if (new Set(labels).size !== labels.length)
      issues.push({
        code: "duplicate_label",
        severity: "error",
        message: "选项字母重复",
        path: at("options"),
      });
    const answers = options.filter((option) => option.isAnswer).length;
    if (answers === 0 && options.length > 0)
      issues.push({
        code: "missing_answer",
        severity: "error",
        message: "没有标出正确选项",
        path: at("options"),
      });
    if (question.type === "single_choice" && answers > 1)
      issues.push({
        code: "multiple_answers",
        severity: "error",
        message: "单选题标出了多个正确选项",
        path: at("options"),
      });
  } else if (options.length > 0) {
    issues.push({
      code: "unexpected_options",
      severity: "warning",
      message: "非选择题带有选项，保存时会忽略",
      path: at("options"),
    });
  }
  if (question.type === "composite") {
    if (!question.subQuestions?.length)
      issues.push({
        code: "missing_sub_questions",
        severity: "error",
        message: "综合题没有小题",
        path: at("subQuestions"),
      });
    question.subQuestions?.forEach((sub, index) => {
      if (sub.type === "composite")
        issues.push({
          code: "nested_composite",
          severity: "error",
          message: "小题不能是综合题",
          path: at(`subQuestions.${index}.type`),
        });
      issues.push(...checkDraft(sub, undefined, at(`subQuestions.${index}`)));
    });
  } else if (
    !isChoice(question.type) &&
    (QUESTION_TYPES as readonly string[]).includes(question.type) &&
    !question.answer
  ) {
    issues.push({ code: "missing_answer", severity: "warning", message: "没有参考答案", path: at("answer") });
  }
  return issues;
}
