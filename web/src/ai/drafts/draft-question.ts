// A model-written draft question turned into the bank's create body, checked against the bank's rules.
// New-question proposals and saved skill drafts both go through here.
import type { DraftIssue, DraftQuestion, JSONContent } from "@varnel/protocol";
import {
  convertedQuestionIssues,
  emptyDocument,
  isChoiceType,
  type QuestionWriteInput,
  textToContentDocument,
} from "@/lib/records";

export type ConvertedDraft = { question: QuestionWriteInput; issues: DraftIssue[] };

function documentOf(text: string | null | undefined): JSONContent | null {
  return typeof text === "string" ? textToContentDocument(text) : null;
}

function convert(draft: DraftQuestion, categoryId?: string, difficulty?: string): Record<string, unknown> {
  const options = Array.isArray(draft.options) ? draft.options : [];
  const choice = isChoiceType(draft.type);
  const answerText = choice
    ? options
        .filter((option) => option.isAnswer === true)
        .map((option) => option.label.trim())
        .filter((label) => label !== "")
        .join("")
    : draft.answer;
  const question: Record<string, unknown> = {
    type: draft.type,
    title: documentOf(draft.title) ?? emptyDocument(),
    answer: documentOf(answerText),
    analysis: documentOf(draft.analysis),
  };
  if (choice) {
    question.options = options.map((option) => ({
      label: option.label.trim(),
      value: documentOf(option.text) ?? emptyDocument(),
      isAnswer: option.isAnswer === true,
    }));
  }
  if (categoryId !== undefined) question.categoryId = categoryId;
  if (difficulty !== undefined) question.difficulty = difficulty;
  if (draft.type === "composite" && Array.isArray(draft.subQuestions)) {
    question.subQuestions = draft.subQuestions.map((sub) => convert(sub, categoryId, difficulty));
  }
  return question;
}

/** The create body and every rule it breaks; an issue's path is absent when it names the whole question. */
export function draftToQuestion(
  draft: DraftQuestion,
  categoryId?: string | null,
  difficulty?: string | null,
): ConvertedDraft {
  const question = convert(draft, categoryId ?? undefined, difficulty ?? undefined);
  const issues = convertedQuestionIssues(question).map(
    ({ path, ...issue }): DraftIssue => (path === "" ? issue : { ...issue, path }),
  );
  return { question: question as QuestionWriteInput, issues };
}
