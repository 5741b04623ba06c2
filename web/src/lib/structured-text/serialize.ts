// A question back to structured text: what fast mode shows for an existing question or after the
// structured fields were edited. parseFastDocument reads it back to the same question.
import type { JSONContent } from "@/lib/records";
import { nonEmptyBlocksOf, prefixBlocks } from "./blocks";
import type { StructuredQuestion } from "./structured-question";

function sectionBlocks(value: JSONContent | null, prefix: string): JSONContent[] {
  const blocks = nonEmptyBlocksOf(value);
  return blocks.length === 0 ? [] : prefixBlocks(blocks, prefix);
}

function questionBlocks(question: StructuredQuestion, position?: number): JSONContent[] {
  const stem = nonEmptyBlocksOf(question.title);
  const blocks =
    position === undefined
      ? stem.map((block) => structuredClone(block))
      : prefixBlocks(stem, `${position + 1}. `);
  for (const option of question.options ?? []) {
    blocks.push(...prefixBlocks(nonEmptyBlocksOf(option.value), `${option.label}. `));
  }
  blocks.push(...sectionBlocks(question.answer, "答案："));
  blocks.push(...sectionBlocks(question.analysis, "解析："));
  if (question.type === "composite") {
    (question.subQuestions ?? []).forEach((sub, index) => {
      blocks.push(...questionBlocks(sub, index));
    });
  }
  return blocks;
}

/**
 * The question as one structured-text document: the stem (prefixed "n. " when a position counted
 * from 0 is given), each option prefixed with its label, the answer after "答案：", the explanation
 * after "解析：", then for a composite question each sub-question numbered from 1. Blank sections
 * are left out; a stem is written even when blank if it carries a number.
 */
export function serializeQuestion(question: StructuredQuestion, position?: number): JSONContent {
  return { type: "doc", content: questionBlocks(question, position) };
}
