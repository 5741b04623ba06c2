// One question in the editor: its settings, the fast-mode document, the structured fields, and the
// switch between the two ways of writing it. Plain data and functions; the views hold it in state.
import {
  type Difficulty,
  emptyDocument,
  isDifficulty,
  isQuestionType,
  type JSONContent,
  optionIsAnswer,
  optionsOf,
  optionValue,
  type Question,
  type QuestionOption,
  type QuestionType,
  type SubQuestion,
  subQuestionAnalysis,
  toContentDocument,
} from "@/lib/records";
import { parseFastDocument, type StructuredQuestion, serializeQuestion } from "@/lib/structured-text";
import type { OptionRow } from "./option-rows";
import { type TagTexts, tagTextsOf } from "./tag-texts";

export type EditorMode = "fast" | "structured";

/** The category select's value for an uncategorised question. */
export const NO_CATEGORY = "none";

export type SubQuestionState = {
  type: QuestionType;
  difficulty: Difficulty;
  title: JSONContent;
  /** Null for a part stored without an option list. */
  options: OptionRow[] | null;
  answer: JSONContent | null;
  analysis: JSONContent | null;
};

export type StructuredState = {
  title: JSONContent;
  options: OptionRow[];
  answer: JSONContent | null;
  analysis: JSONContent | null;
  subQuestions: SubQuestionState[];
};

export type EditorState = {
  mode: EditorMode;
  type: QuestionType;
  difficulty: Difficulty;
  /** A category id or NO_CATEGORY. */
  category: string;
  tagTexts: TagTexts;
  fastDocument: JSONContent;
  structured: StructuredState;
  /** Rich-input id to "still moving pictures to the server". */
  busy: Readonly<Record<string, boolean>>;
};

export function isChoice(type: QuestionType): boolean {
  return type === "single_choice" || type === "multiple_choice";
}

function optionRows(options: readonly QuestionOption[]): OptionRow[] {
  return options.map((option) => ({
    label: typeof option.label === "string" ? option.label : "",
    value: toContentDocument(optionValue(option)) ?? emptyDocument(),
    isAnswer: optionIsAnswer(option),
  }));
}

function subQuestionState(sub: SubQuestion): SubQuestionState {
  return {
    type: sub.type === "composite" || !isQuestionType(sub.type) ? "short_answer" : sub.type,
    difficulty: isDifficulty(sub.difficulty) ? sub.difficulty : "medium",
    title: toContentDocument(sub.title) ?? emptyDocument(),
    options: Array.isArray(sub.options) ? optionRows(sub.options) : [],
    answer: toContentDocument(sub.answer),
    analysis: toContentDocument(sub.content ?? subQuestionAnalysis(sub)),
  };
}

function structuredFromQuestion(question: Question | undefined): StructuredState {
  return {
    title: toContentDocument(question?.title) ?? emptyDocument(),
    options: optionRows(optionsOf(question ?? {})),
    answer: toContentDocument(question?.answer),
    analysis: toContentDocument(question?.analysis),
    subQuestions: Array.isArray(question?.subQuestions) ? question.subQuestions.map(subQuestionState) : [],
  };
}

/** The structured fields as the serialiser takes them, typed as the editor's chosen type. */
export function structuredQuestionOf(structured: StructuredState, type: QuestionType): StructuredQuestion {
  const question: StructuredQuestion = {
    type,
    title: structured.title,
    options: structured.options,
    answer: structured.answer,
    analysis: structured.analysis,
  };
  if (type === "composite") {
    question.subQuestions = structured.subQuestions.map((sub) => ({
      type: sub.type,
      title: sub.title,
      options: sub.options,
      answer: sub.answer,
      analysis: sub.analysis,
    }));
  }
  return question;
}

/** A new editor, or one holding a stored question; it always opens in fast mode. */
export function initialEditorState(question?: Question): EditorState {
  const structured = structuredFromQuestion(question);
  const type = isQuestionType(question?.type) ? question.type : "single_choice";
  return {
    mode: "fast",
    type,
    difficulty: isDifficulty(question?.difficulty) ? question.difficulty : "medium",
    category: question?.categoryId ?? NO_CATEGORY,
    tagTexts: tagTextsOf(question),
    fastDocument: question ? serializeQuestion(structuredQuestionOf(structured, type)) : emptyDocument(),
    structured,
    busy: {},
  };
}

function optionRowsOf(options: StructuredQuestion["options"]): OptionRow[] {
  return (options ?? []).map((option) => ({
    label: option.label,
    value: option.value ?? emptyDocument(),
    isAnswer: option.isAnswer,
  }));
}

/** A parsed question as the structured fields; composite parts become short answer. */
export function structuredFromParsed(parsed: StructuredQuestion): StructuredState {
  return {
    title: parsed.title ?? emptyDocument(),
    options: optionRowsOf(parsed.options),
    answer: parsed.answer,
    analysis: parsed.analysis,
    subQuestions: (parsed.subQuestions ?? []).map((sub) => ({
      type: sub.type === "composite" ? "short_answer" : sub.type,
      difficulty: "medium",
      title: sub.title ?? emptyDocument(),
      options: optionRowsOf(sub.options),
      answer: sub.answer,
      analysis: sub.analysis,
    })),
  };
}

/**
 * The type a parsed question is saved with. The parse decides where it can tell: parsed options
 * (single or multiple choice by the answer letters) and parts (composite). Without options a chosen
 * fill-in-the-blank or short-answer type stands, so an unchanged save never turns a 填空题 into a
 * 简答题 (nor a figure's answer "∠ABC" into a choice). Any other chosen type without options takes
 * the parse's: a choice question needs its options.
 */
export function settledType(parsed: StructuredQuestion, chosen: QuestionType | undefined): QuestionType {
  const parseDecides = parsed.type === "composite" || (parsed.options ?? []).length > 0;
  if (parseDecides) return parsed.type;
  return chosen === "fill_in_the_blank" || chosen === "short_answer" ? chosen : parsed.type;
}

/**
 * A parse typed as the editor settles it: the question against the chosen type, each part against
 * the type of the part at its position in the fields.
 */
export function settleParsedTypes(
  parsed: StructuredQuestion,
  chosen: QuestionType,
  parts: readonly Pick<SubQuestionState, "type">[],
): StructuredQuestion {
  const settled: StructuredQuestion = { ...parsed, type: settledType(parsed, chosen) };
  if (parsed.subQuestions) {
    settled.subQuestions = parsed.subQuestions.map((sub, index) => ({
      ...sub,
      type: settledType(sub, parts[index]?.type),
    }));
  }
  return settled;
}

/** What an unparsable fast document stands for: an empty question of the given type. */
export function emptyQuestion(type: QuestionType): StructuredQuestion {
  return { type, title: null, options: [], answer: null, analysis: null };
}

/**
 * Switches the way of writing: to structured, the fast document is parsed into the fields and its
 * type chosen; to fast, the fields are written out as structured text. Either clears the busy flags.
 * The active mode is left as it is.
 */
export function switchMode(state: EditorState, mode: EditorMode): EditorState {
  if (state.mode === mode) return state;
  if (mode === "structured") {
    const read = parseFastDocument(state.fastDocument, { composite: state.type === "composite" });
    const parsed = read
      ? settleParsedTypes(read, state.type, state.structured.subQuestions)
      : emptyQuestion(settledType(emptyQuestion("short_answer"), state.type));
    return { ...state, mode, type: parsed.type, structured: structuredFromParsed(parsed), busy: {} };
  }
  const fastDocument = serializeQuestion(structuredQuestionOf(state.structured, state.type));
  return { ...state, mode, fastDocument, busy: {} };
}

export function isBusy(state: Pick<EditorState, "busy">): boolean {
  return Object.values(state.busy).some(Boolean);
}

/** A new short-answer part with an empty stem and nothing else. */
export function newSubQuestion(): SubQuestionState {
  return {
    type: "short_answer",
    difficulty: "medium",
    title: emptyDocument(),
    options: [],
    answer: null,
    analysis: null,
  };
}

/** A part's new type; a type without options empties them. */
export function changeSubQuestionType(sub: SubQuestionState, type: QuestionType): SubQuestionState {
  return { ...sub, type, options: isChoice(type) ? sub.options : [] };
}
