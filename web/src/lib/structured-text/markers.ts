// The line markers of structured question text: "A." options, "答案：" and "解析：" lines, and
// sub-question numbers such as "1." or "(1)". Each pattern matches at the start of a block's first
// text, leading white space included, so that stripping removes exactly what matched.

/** A capital letter A–E followed by ".", white space, ":", "、" or "。"; group 1 is the label. */
export const OPTION_MARKER = /^\s*([A-E])[.\s:、。]/;
/** "答案" with a full-width or ASCII colon, and the white space after it. */
export const ANSWER_MARKER = /^\s*答案[：:]\s*/;
/** "解析" with a full-width or ASCII colon, and the white space after it. */
export const EXPLANATION_MARKER = /^\s*解析[：:]\s*/;
/** "1." "12、" "三)" or "(2)": a number without leading zero or 一 to 五, or a number in parentheses. */
export const SUB_QUESTION_NUMBER = /^\s*(?:(?:[1-9]\d*|[一二三四五])[.、)]|\([1-9]\d*\))/;

/** The option label a text starts with ("A" for "A. 1"), or null. */
export function optionLabelOf(text: string): string | null {
  return OPTION_MARKER.exec(text)?.[1] ?? null;
}

export function startsWithAnswerMarker(text: string): boolean {
  return ANSWER_MARKER.test(text);
}

export function startsWithExplanationMarker(text: string): boolean {
  return EXPLANATION_MARKER.test(text);
}

export function startsWithSubQuestionNumber(text: string): boolean {
  return SUB_QUESTION_NUMBER.test(text);
}

/**
 * Whether a text opens a new sub-question: it starts with a number and with none of the other
 * markers ("1." does, but "A." or "答案：" never do).
 */
export function opensSubQuestion(text: string): boolean {
  return (
    startsWithSubQuestionNumber(text) &&
    optionLabelOf(text) === null &&
    !startsWithAnswerMarker(text) &&
    !startsWithExplanationMarker(text)
  );
}
