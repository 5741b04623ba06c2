// Structured text to a question: the stem, "A." options, an "答案：" line with the answer letters, a
// "解析：" line, and numbered sub-questions. Pasted and typed questions and the paper quick-parse
// import go through here.
import type { JSONContent, QuestionType } from "@/lib/records";
import {
  allText,
  blocksOf,
  containsNodeType,
  documentOf,
  firstText,
  isEmptyBlock,
  stripMarker,
} from "./blocks";
import {
  ANSWER_MARKER,
  EXPLANATION_MARKER,
  OPTION_MARKER,
  opensSubQuestion,
  optionLabelOf,
  SUB_QUESTION_NUMBER,
  startsWithAnswerMarker,
  startsWithExplanationMarker,
} from "./markers";
import type { StructuredQuestion } from "./structured-question";

type Section =
  { kind: "stem" } | { kind: "answer" } | { kind: "explanation" } | { kind: "option"; label: string };

type ParsedOptionBlocks = { label: string; blocks: JSONContent[] };

type Input = JSONContent | readonly JSONContent[] | string | null | undefined;

/** The letters A–E of the answer text, in order ("BE" for "答案：B、E"). */
export function answerLetters(answerBlocks: readonly JSONContent[]): string {
  return allText(answerBlocks).replace(/[^A-E]/g, "");
}

function questionTypeOf(hasOptions: boolean, stemHasImage: boolean, letters: string): QuestionType {
  if (!hasOptions && !(stemHasImage && letters !== "")) return "short_answer";
  return letters.length > 1 ? "multiple_choice" : "single_choice";
}

function nonEmpty(blocks: readonly JSONContent[]): JSONContent[] {
  return blocks.filter((block) => !isEmptyBlock(block));
}

/**
 * One question (or sub-question) from its blocks. Empty blocks are dropped; each block goes to the
 * section its marker opens, or to the current one; a leading sub-question number is stripped from the
 * stem. Options are kept in order of appearance and marked when their label is among the answer
 * letters. The type is short answer unless there are options, or an image in the stem and answer
 * letters; then single or multiple choice by the number of letters.
 */
export function parseQuestion(input: Input): StructuredQuestion {
  const stem: JSONContent[] = [];
  const answer: JSONContent[] = [];
  const explanation: JSONContent[] = [];
  const options: ParsedOptionBlocks[] = [];
  let section: Section = { kind: "stem" };

  // Copied, so the parts of the result never share nodes with the caller's document.
  for (const block of structuredClone(blocksOf(input))) {
    if (isEmptyBlock(block)) continue;
    const text = firstText(block);
    const label = optionLabelOf(text);
    if (startsWithExplanationMarker(text)) {
      section = { kind: "explanation" };
      explanation.push(stripMarker(block, EXPLANATION_MARKER));
    } else if (startsWithAnswerMarker(text)) {
      section = { kind: "answer" };
      answer.push(stripMarker(block, ANSWER_MARKER));
    } else if (label !== null) {
      section = { kind: "option", label };
      options.push({ label, blocks: [stripMarker(block, OPTION_MARKER)] });
    } else if (section.kind === "stem") {
      stem.push(block);
    } else if (section.kind === "answer") {
      answer.push(block);
    } else if (section.kind === "explanation") {
      explanation.push(block);
    } else {
      const current = section.label;
      options.find((option) => option.label === current)?.blocks.push(block);
    }
  }

  const [first, ...rest] = stem;
  if (first !== undefined && SUB_QUESTION_NUMBER.test(firstText(first))) {
    stem.splice(0, stem.length, stripMarker(first, SUB_QUESTION_NUMBER), ...rest);
  }
  const stemBlocks = nonEmpty(stem);
  const answerBlocks = nonEmpty(answer);
  const letters = answerLetters(answerBlocks);
  const stemHasImage = stemBlocks.some((block) => containsNodeType(block, "image"));

  return {
    type: questionTypeOf(options.length > 0, stemHasImage, letters),
    title: documentOf(stemBlocks),
    options: options.map((option) => ({
      label: option.label,
      value: documentOf(nonEmpty(option.blocks)),
      isAnswer: letters.includes(option.label),
    })),
    answer: documentOf(answerBlocks),
    analysis: documentOf(nonEmpty(explanation)),
  };
}

/** How to read a document the numbering alone cannot settle. */
export type FastParseOptions = {
  /**
   * The question is meant as composite: a head followed by one group is a composite question with
   * that one part (written out, a one-part composite question reads just like a stem with a numbered
   * line).
   */
  composite?: boolean;
};

/**
 * A whole question from the fast-mode document. Blocks that open with a sub-question number (and no
 * other marker) start groups; blocks before the first group form the head. With at most one group
 * the head and that group are one question (unless `options.composite` keeps a head's one group as a
 * part); with two or more the head is a composite question whose sub-questions are the groups. A
 * document without content gives null.
 */
export function parseFastDocument(input: Input, options: FastParseOptions = {}): StructuredQuestion | null {
  const blocks = blocksOf(input).filter((block) => !isEmptyBlock(block));
  if (blocks.length === 0) return null;
  const head: JSONContent[] = [];
  const groups: JSONContent[][] = [];
  for (const block of blocks) {
    if (opensSubQuestion(firstText(block))) groups.push([block]);
    else (groups.at(-1) ?? head).push(block);
  }
  const partsOfOne = options.composite === true && groups.length === 1 && head.length > 0;
  if (groups.length <= 1 && !partsOfOne) return parseQuestion([...head, ...(groups[0] ?? [])]);
  return {
    ...parseQuestion(head),
    type: "composite",
    subQuestions: groups.map((group) => parseQuestion(group)),
  };
}
