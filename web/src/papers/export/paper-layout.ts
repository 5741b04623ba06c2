// The order and look of an exported paper: title block, sections with their questions, options and
// sub-questions, then the reference answers on a page of their own. Content documents are read by
// the reader given, so the plain and the rich export share this layout.
import type { JSONContent, PaperDetail, QuestionOption } from "@/lib/records";
import { itemScore, optionsOf, questionTypeLabel } from "@/lib/records";
import {
  type ContentBlock,
  type ContentReader,
  type Paragraph,
  type Run,
  type TextRun,
  text,
} from "./document-model";

const IDEOGRAPHIC_SPACE = "\u3000";
const META_SEPARATOR = `${IDEOGRAPHIC_SPACE}·${IDEOGRAPHIC_SPACE}`;
const MUTED = "666666";
const EXPLANATION = "444444";

export type Slot = {
  prefix: Run[];
  suffix?: Run[];
  /** Written in place of content that is empty; without it an empty content leaves the prefix alone. */
  fallback?: string;
  before?: number;
  after?: number;
  indentLeft?: number;
  hanging?: number;
  /** The colour of every text run that has none of its own. */
  color?: string;
};

function sameLook(a: TextRun, b: TextRun): boolean {
  const { text: _a, kind: _ka, ...lookA } = a;
  const { text: _b, kind: _kb, ...lookB } = b;
  if (b.breakBefore) return false;
  const keys = new Set([...Object.keys(lookA), ...Object.keys(lookB)]) as Set<keyof typeof lookA>;
  return [...keys].every((key) => lookA[key] === lookB[key]);
}

/** Adjacent text runs that look the same become one run. */
export function mergeRuns(runs: Run[]): Run[] {
  const merged: Run[] = [];
  for (const run of runs) {
    const last = merged.at(-1);
    if (run.kind === "text" && last?.kind === "text" && sameLook(last, run)) {
      merged[merged.length - 1] = { ...last, text: last.text + run.text };
    } else {
      merged.push(run);
    }
  }
  return merged;
}

function coloured(runs: Run[], color: string | undefined): Run[] {
  if (!color) return runs;
  return runs.map((run) => (run.kind === "text" && !run.color ? { ...run, color } : run));
}

/** Places a content document's blocks under a numbered prefix: spacing on the outer paragraphs. */
export function place(blocks: ContentBlock[] | null, slot: Slot): Paragraph[] {
  const content: ContentBlock[] = blocks ?? [
    { runs: slot.fallback === undefined ? [] : [text(slot.fallback)] },
  ];
  // A leading block formula stays on the numbered line, inline.
  const [first, ...rest] = content;
  const firstBlock: ContentBlock =
    first?.displayMath !== undefined
      ? { ...first, displayMath: undefined, runs: [{ kind: "math", latex: first.displayMath }] }
      : (first ?? { runs: [] });
  const paragraphs: Paragraph[] = [firstBlock, ...rest].map((block) => {
    const indentLeft = (slot.indentLeft ?? 0) + (block.indent ?? 0);
    const paragraph: Paragraph = { runs: coloured(block.runs, slot.color) };
    if (indentLeft > 0) paragraph.indentLeft = indentLeft;
    if (block.quote) paragraph.quote = true;
    if (block.displayMath !== undefined) {
      paragraph.displayMath = block.displayMath;
      paragraph.center = true;
    }
    return paragraph;
  });
  const head = paragraphs[0] as Paragraph;
  head.runs = [...coloured(slot.prefix, slot.color), ...head.runs];
  if (slot.hanging !== undefined) head.hanging = slot.hanging;
  if (slot.before !== undefined) head.before = slot.before;
  if (slot.suffix) {
    const last = paragraphs.at(-1) as Paragraph;
    if (last.displayMath === undefined) last.runs = [...last.runs, ...slot.suffix];
    else paragraphs.push({ indentLeft: slot.indentLeft, runs: slot.suffix });
  }
  if (slot.after !== undefined) (paragraphs.at(-1) as Paragraph).after = slot.after;
  for (const paragraph of paragraphs) paragraph.runs = mergeRuns(paragraph.runs);
  return paragraphs;
}

function optionParagraphs(
  options: QuestionOption[],
  read: ContentReader,
  look: { indentLeft: number; after: number },
): Paragraph[] {
  return options.flatMap((option) =>
    place(read(option.value ?? null), {
      prefix: [text(`${option.label}. `, { bold: true })],
      indentLeft: look.indentLeft,
      hanging: 240,
      after: look.after,
    }),
  );
}

function metaLine(paper: PaperDetail): string {
  const parts: string[] = [];
  if (paper.timeLimit) parts.push(`时长：${paper.timeLimit} 分钟`);
  if (paper.totalScore) parts.push(`总分：${paper.totalScore} 分`);
  parts.push(`题块：${paper.sections.length} 个`);
  return parts.join(META_SEPARATOR);
}

export function answerParagraphs(
  number: number,
  answer: JSONContent | null,
  analysis: JSONContent | null,
  read: ContentReader,
): Paragraph[] {
  const answerBlocks = read(answer);
  const explanationBlocks = read(analysis);
  if (!answerBlocks && !explanationBlocks) return [];
  const paragraphs = place(answerBlocks, {
    prefix: [text(`${number}. `, { bold: true })],
    fallback: "（无答案）",
    before: 80,
  });
  if (explanationBlocks) {
    paragraphs.push(
      ...place(explanationBlocks, {
        prefix: [text("解析：")],
        indentLeft: 360,
        after: 80,
        color: EXPLANATION,
      }),
    );
  }
  return paragraphs;
}

/** The paper as paragraphs, in document order. */
export function layoutPaper(paper: PaperDetail, read: ContentReader): Paragraph[] {
  const paragraphs: Paragraph[] = [
    { style: "Title", center: true, after: 160, runs: [text(paper.title, { bold: true })] },
  ];
  if (paper.description) {
    paragraphs.push({ center: true, after: 100, runs: [text(paper.description, { color: "555555" })] });
  }
  paragraphs.push({ center: true, after: 260, runs: [text(metaLine(paper), { color: MUTED })] });

  const answers: Paragraph[] = [];
  paper.sections.forEach((section, s) => {
    paragraphs.push({
      style: "Heading1",
      before: 260,
      after: 100,
      runs: [text(`${s + 1}. ${section.title}`, { bold: true, size: 28 })],
    });
    if (section.description) {
      paragraphs.push({ after: 100, runs: [text(section.description, { color: MUTED })] });
    }
    const sectionAnswers: Paragraph[] = [];
    section.items.forEach((item, i) => {
      const question = item.question;
      const label = questionTypeLabel(question.type);
      paragraphs.push(
        ...place(read(question.title), {
          prefix: [text(`${i + 1}. `, { bold: true })],
          suffix: [
            text(`${IDEOGRAPHIC_SPACE}（${label} · ${itemScore(item)} 分）`, { color: MUTED, size: 18 }),
          ],
          fallback: "（无题干）",
          before: 180,
          after: 80,
        }),
      );
      paragraphs.push(...optionParagraphs(optionsOf(question), read, { indentLeft: 480, after: 60 }));
      (question.subQuestions ?? []).forEach((sub, j) => {
        paragraphs.push(
          ...place(read(sub.title), {
            prefix: [text(`（${j + 1}）`, { bold: true })],
            indentLeft: 480,
            before: 60,
          }),
        );
        paragraphs.push(...optionParagraphs(optionsOf(sub), read, { indentLeft: 960, after: 40 }));
      });
      sectionAnswers.push(...answerParagraphs(i + 1, question.answer, question.analysis, read));
    });
    if (sectionAnswers.length > 0) {
      answers.push({
        style: "Heading2",
        before: 180,
        after: 80,
        runs: [text(section.title, { bold: true })],
      });
      answers.push(...sectionAnswers);
    }
  });

  if (answers.length > 0) {
    paragraphs.push({ pageBreak: true, runs: [] });
    paragraphs.push({
      style: "Heading1",
      after: 160,
      runs: [text("参考答案与解析", { bold: true, size: 30 })],
    });
    paragraphs.push(...answers);
  }
  return paragraphs;
}
