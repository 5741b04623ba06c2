// The option rows of a choice question: add, delete with relabelling, and marking the answer.
import { blankDocument, type JSONContent } from "@/lib/records";

export type OptionRow = { label: string; value: JSONContent; isAnswer: boolean };

/** The label of the option at an index: A, B, C, ... */
export function optionLabelAt(index: number): string {
  return String.fromCharCode(65 + index);
}

/** A new unmarked option with the blank document, labelled after the current count. */
export function addOption(options: readonly OptionRow[]): OptionRow[] {
  return [...options, { label: optionLabelAt(options.length), value: blankDocument(), isAnswer: false }];
}

/** The options without the one at the index, the others relabelled A, B, C, ... in order. */
export function deleteOption(options: readonly OptionRow[], index: number): OptionRow[] {
  return options
    .filter((_, at) => at !== index)
    .map((option, at) => ({ ...option, label: optionLabelAt(at) }));
}

/**
 * Pressing an option's answer button: a multiple-choice option toggles; any other makes that option
 * the only answer (pressed again, it stays marked).
 */
export function pressAnswer(options: readonly OptionRow[], index: number, multiple: boolean): OptionRow[] {
  return options.map((option, at) => {
    if (multiple) return at === index ? { ...option, isAnswer: !option.isAnswer } : option;
    return { ...option, isAnswer: at === index };
  });
}

export function setOptionValue(
  options: readonly OptionRow[],
  index: number,
  value: JSONContent,
): OptionRow[] {
  return options.map((option, at) => (at === index ? { ...option, value } : option));
}
