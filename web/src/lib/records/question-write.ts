// The write body of a stored question: what an update sends to keep the question as it is, and what
// the batch archive, the editor and the assistant's apply and undo start from.
import type {
  JSONContent,
  Question,
  QuestionOptionWrite,
  QuestionWrite,
  SubQuestion,
} from "@varnel/protocol";
import { emptyDocument, isJSONContent } from "./content";
import { questionStatusOf } from "./enums";
import { optionIsAnswer, optionsOf, optionValue, subQuestionAnalysis, tagsOf } from "./records";

/** Documents are copied, so a caller may change the body without touching a cached record. */
function document(value: unknown): JSONContent | null {
  return isJSONContent(value) ? structuredClone(value) : null;
}

function optionWrites(options: Question["options"]): QuestionOptionWrite[] {
  return optionsOf({ options }).map((option) => ({
    label: option.label,
    value: document(optionValue(option)) ?? emptyDocument(),
    isAnswer: optionIsAnswer(option),
  }));
}

/**
 * A sub-question's explanation goes out as `analysis`, whichever key it was read from; a part
 * without an option list keeps none.
 */
function subQuestionWrite(sub: SubQuestion): QuestionWrite {
  const write: QuestionWrite = {
    id: sub.id,
    type: sub.type,
    title: document(sub.title) ?? emptyDocument(),
    answer: document(sub.answer),
    analysis: document(subQuestionAnalysis(sub)),
    options: Array.isArray(sub.options) ? optionWrites(sub.options) : null,
  };
  if (sub.difficulty !== undefined) write.difficulty = sub.difficulty;
  return write;
}

/**
 * The whole question as updateQuestion takes it: a missing option list becomes an empty one, missing
 * option values the empty document, missing `isAnswer` false, missing tags none and a missing status
 * "active".
 */
export function questionToWrite(question: Question): QuestionWrite & { id: string } {
  const write: QuestionWrite & { id: string } = {
    id: question.id,
    type: question.type,
    title: document(question.title) ?? emptyDocument(),
    answer: document(question.answer),
    analysis: document(question.analysis),
    categoryId: question.categoryId ?? null,
    difficulty: question.difficulty,
    options: optionWrites(question.options),
    tags: tagsOf(question).map((tag) => ({ kind: tag.kind, value: tag.value })),
    status: questionStatusOf(question),
  };
  if (Array.isArray(question.subQuestions)) write.subQuestions = question.subQuestions.map(subQuestionWrite);
  return write;
}
