// What the editor sends: the question the current mode holds, as createQuestion and updateQuestion
// take it. A part's explanation travels as `content`, and the question's own `content` is null.
import {
  emptyDocument,
  type JSONContent,
  type QuestionOptionWrite,
  type QuestionTag,
  type QuestionType,
  type QuestionWrite,
  toContentDocument,
} from "@/lib/records";
import { parseFastDocument, type StructuredOption, type StructuredQuestion } from "@/lib/structured-text";
import {
  type EditorState,
  emptyQuestion,
  isChoice,
  NO_CATEGORY,
  settleParsedTypes,
  structuredQuestionOf,
} from "./editor-state";
import { tagsFromTexts } from "./tag-texts";

export type SubQuestionWrite = Omit<QuestionWrite, "analysis" | "subQuestions"> & {
  content: JSONContent | null;
};
export type EditorQuestionWrite = Omit<QuestionWrite, "subQuestions"> & {
  content: null;
  tags: QuestionTag[];
  subQuestions?: SubQuestionWrite[];
};

/** The question the editor would save: the fast document's parse, or the fields with the chosen type. */
export function questionToSave(state: EditorState): StructuredQuestion {
  if (state.mode === "structured") return structuredQuestionOf(state.structured, state.type);
  const parsed = parseFastDocument(state.fastDocument, { composite: state.type === "composite" });
  if (!parsed) return emptyQuestion(state.type);
  return settleParsedTypes(parsed, state.type, state.structured.subQuestions);
}

function optionWrites(options: readonly StructuredOption[]): QuestionOptionWrite[] {
  return options.map((option) => ({
    label: option.label,
    value: option.value ?? emptyDocument(),
    isAnswer: option.isAnswer,
  }));
}

function subQuestionWrite(sub: StructuredQuestion): SubQuestionWrite {
  return {
    title: sub.title ?? emptyDocument(),
    type: sub.type,
    difficulty: "medium",
    options: sub.options === null ? null : optionWrites(sub.options),
    answer: toContentDocument(sub.answer),
    content: toContentDocument(sub.analysis),
  };
}

/**
 * The body of the save. Options go only with a choice type (else null); "无分类" is a null category;
 * the parts only with a composite question. Documents are copied, so the body never shares nodes with
 * the editor's state.
 */
export function editorWriteBody(state: EditorState): EditorQuestionWrite {
  const question = questionToSave(state);
  const type: QuestionType = question.type;
  const body: EditorQuestionWrite = {
    title: question.title ?? emptyDocument(),
    type,
    difficulty: state.difficulty,
    categoryId: state.category === NO_CATEGORY ? null : state.category,
    options: isChoice(type) ? optionWrites(question.options ?? []) : null,
    answer: toContentDocument(question.answer),
    analysis: toContentDocument(question.analysis),
    content: null,
    tags: tagsFromTexts(state.tagTexts),
  };
  if (type === "composite") body.subQuestions = (question.subQuestions ?? []).map(subQuestionWrite);
  return structuredClone(body);
}

/** What the server refuses to store as a stem, with the editor's own message for it. */
export const EMPTY_STEM = "题干不能为空";

function holdsStemContent(node: JSONContent | null | undefined): boolean {
  if (!node) return false;
  if (typeof node.text === "string" && node.text.trim() !== "") return true;
  if (node.type === "image" && typeof node.attrs?.src === "string" && node.attrs.src !== "") return true;
  if ((node.type === "math" || node.type === "mathInline") && typeof node.attrs?.latex === "string") {
    if (node.attrs.latex.trim() !== "") return true;
  }
  return Array.isArray(node.content) && node.content.some(holdsStemContent);
}

/** Whether the stem holds no text, no formula and no picture (white space and rules do not count). */
export function stemIsBlank(body: Pick<EditorQuestionWrite, "title">): boolean {
  return !holdsStemContent(body.title);
}

function holdsDataUrlImage(node: JSONContent | null | undefined): boolean {
  if (!node) return false;
  if (node.type === "image" && typeof node.attrs?.src === "string" && node.attrs.src.startsWith("data:")) {
    return true;
  }
  return Array.isArray(node.content) && node.content.some(holdsDataUrlImage);
}

/**
 * Whether a stem, answer or explanation (the question's or a part's) still holds a picture that is
 * only a data URL, i.e. not yet moved to the server.
 */
export function holdsUnsavedImage(body: EditorQuestionWrite): boolean {
  const own = [body.title, body.answer, body.analysis].some(holdsDataUrlImage);
  return (
    own ||
    (body.subQuestions ?? []).some((sub) => [sub.title, sub.answer, sub.content].some(holdsDataUrlImage))
  );
}
