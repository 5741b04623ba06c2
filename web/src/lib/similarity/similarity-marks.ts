// What the interface says about a question's likeness to the bank: the percent, the mark on an
// imported or drafted question, the default choice to skip it, and the texts compared side by side.
import type { SimilarQuestion, SimilarRequest } from "@/lib/qapi/similarity";
import { contentToDisplayLine, type JSONContent, type QuestionWriteInput } from "@/lib/records";

/** From here on a match counts as the same question: saving asks first, an import skips it by default. */
export const HIGH_SIMILARITY = 0.95;

export const SAVE_ANYWAY_QUESTION = "题库中已有高度相似的题目，仍要保存吗？";

/** "92%": cut, never rounded up, so a match shown as 95% is one that counts as the same question. */
export function similarityPercent(similarity: number): string {
  const clamped = Math.min(1, Math.max(0, similarity));
  return `${Math.floor(clamped * 100 + 1e-9)}%`;
}

export function duplicateMarkText(similarity: number): string {
  return `疑似重复 ${similarityPercent(similarity)}`;
}

export function isHighlySimilar(similarity: number): boolean {
  return similarity >= HIGH_SIMILARITY;
}

/** The closest match that is not the question itself; the answer is ordered highest first. */
export function bestMatch(items: readonly SimilarQuestion[], ownId?: string): SimilarQuestion | undefined {
  return items.find((item) => item.id !== ownId);
}

/** The matches other than the question itself. */
export function othersThan(items: readonly SimilarQuestion[], ownId?: string): SimilarQuestion[] {
  return ownId === undefined ? [...items] : items.filter((item) => item.id !== ownId);
}

type ComparedQuestion = {
  title: JSONContent | null | undefined;
  options?: readonly { label: string; value?: JSONContent | null }[] | null | undefined;
  subQuestions?: readonly ComparedQuestion[] | undefined;
};

/** The fields of a question that its likeness is judged on, as the body of a similarity search. */
export function similarityBody(
  question: Pick<QuestionWriteInput, "type" | "title" | "answer" | "analysis" | "options" | "subQuestions">,
  options: Omit<SimilarRequest, "id" | keyof QuestionWriteInput> = {},
): SimilarRequest {
  return {
    type: question.type,
    title: question.title,
    answer: question.answer,
    analysis: question.analysis,
    options: question.options ?? [],
    ...(question.subQuestions ? { subQuestions: question.subQuestions } : {}),
    ...options,
  };
}

/** Whether a stem has anything to compare; an empty one is never searched for. */
export function hasStemText(title: JSONContent | null | undefined): boolean {
  return contentToDisplayLine(title).trim() !== "";
}

/** A question as the side-by-side view shows it: the stem, each option, each part, one line each. */
export function comparedLines(question: ComparedQuestion): string[] {
  const lines = [contentToDisplayLine(question.title)];
  for (const option of question.options ?? []) {
    lines.push(`${option.label}. ${contentToDisplayLine(option.value)}`);
  }
  (question.subQuestions ?? []).forEach((sub, index) => {
    lines.push(`(${index + 1}) ${contentToDisplayLine(sub.title)}`);
    for (const option of sub.options ?? [])
      lines.push(`${option.label}. ${contentToDisplayLine(option.value)}`);
  });
  return lines;
}

export function comparedText(question: ComparedQuestion): string {
  return comparedLines(question).join("\n");
}

/**
 * Whether a question of an import or a skill's drafts is left out: the user's own choice where they
 * made one, else yes for a match that counts as the same question.
 */
export function isSkipped(match: SimilarQuestion | null | undefined, choice: boolean | undefined): boolean {
  if (choice !== undefined) return choice;
  return match !== null && match !== undefined && isHighlySimilar(match.similarity);
}
