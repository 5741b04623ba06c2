// Edits to a draft question in the draft editor: options added, marked and removed, blank texts as null.
import type { DraftOption, DraftQuestion } from "@varnel/protocol";

/** The capital letter after the options so far: A, B, C… */
export function nextOptionLabel(options: readonly DraftOption[]): string {
  return String.fromCharCode("A".charCodeAt(0) + options.length);
}

export function addOption(question: DraftQuestion): DraftQuestion {
  const options = question.options ?? [];
  return {
    ...question,
    options: [...options, { label: nextOptionLabel(options), text: "", isAnswer: false }],
  };
}

/** Marks or clears one option's answer; for single choice every other mark is cleared. */
export function markAnswer(question: DraftQuestion, index: number, isAnswer: boolean): DraftQuestion {
  const single = question.type === "single_choice";
  const options = (question.options ?? []).map((option, at) =>
    at === index ? { ...option, isAnswer } : single ? { ...option, isAnswer: false } : option,
  );
  return { ...question, options };
}

export function changeOption(
  question: DraftQuestion,
  index: number,
  fields: Partial<DraftOption>,
): DraftQuestion {
  const options = (question.options ?? []).map((option, at) =>
    at === index ? { ...option, ...fields } : option,
  );
  return { ...question, options };
}

export function removeOption(question: DraftQuestion, index: number): DraftQuestion {
  return { ...question, options: (question.options ?? []).filter((_option, at) => at !== index) };
}

/** A blank answer or analysis is kept as null. */
export function textOrNull(value: string): string | null {
  return value.trim() === "" ? null : value;
}
