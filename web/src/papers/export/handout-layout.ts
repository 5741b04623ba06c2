// The paper as a teacher hands it out: the students' copy (no answers), the teacher's copy (answers
// after the questions) or the answer sheet (answers only). Sections are numbered 一、二、 unless their
// title already is; the score stands in the section heading and beside a question only where it
// differs; short options share a line in four or two columns; 解答题 get answering space in
// proportion to their score. Questions are numbered on through the paper, as printed papers are.
import type { PaperDetail, PaperSection, QuestionOption } from "@/lib/records";
import { itemScore, optionsOf } from "@/lib/records";
import { headingScores } from "../import/paper-scores";
import { type ContentBlock, type ContentReader, type Paragraph, type Run, text } from "./document-model";
import type { HandoutOptions } from "./handout-settings";
import { answerParagraphs, mergeRuns, place } from "./paper-layout";

export const NAME_LINE = "姓名：＿＿＿＿　班级：＿＿＿＿　学号：＿＿＿＿";
const IDEOGRAPHIC_SPACE = "\u3000";
const MUTED = "666666";

/** The text width of a default A4 page in twentieths of a point, and the options' indent. */
const TEXT_WIDTH = 9026;
const OPTION_INDENT = 480;
/** Half the width of a Chinese character at 11 pt, in twentieths of a point: the unit of widths. */
const HALF_CHARACTER = 110;

const DIGITS = ["", "一", "二", "三", "四", "五", "六", "七", "八", "九"];

/** 1 → 一, 10 → 十, 12 → 十二, 23 → 二十三 (up to 99). */
export function chineseNumeral(n: number): string {
  if (n < 10) return DIGITS[n] ?? String(n);
  if (n >= 100) return String(n);
  const tens = Math.floor(n / 10);
  return `${tens === 1 ? "" : DIGITS[tens]}十${DIGITS[n % 10]}`;
}

const NUMBERED_TITLE = /^\s*(?:[一二三四五六七八九十百]+|第[一二三四五六七八九十百]+部分)\s*[、.．\s]/;
const STATES_SCORE = /\d\s*分/;

/** A section's heading text and the score its questions get unless they say otherwise. */
export function sectionHeading(section: PaperSection, index: number): { title: string; each: number | null } {
  const numbered = NUMBERED_TITLE.test(section.title)
    ? section.title
    : `${chineseNumeral(index + 1)}、${section.title}`;
  const scores = section.items.map((item) => itemScore(item));
  const sum = scores.reduce((a, b) => a + b, 0);
  const uniform = scores.length > 0 && scores.every((s) => s === scores[0]) ? (scores[0] ?? null) : null;
  if (STATES_SCORE.test(section.title)) {
    const stated = headingScores(section.title);
    return { title: numbered, each: stated.each ?? (scores.length === 1 ? uniform : null) };
  }
  if (sum === 0) return { title: numbered, each: uniform };
  if (uniform !== null && scores.length > 1) {
    return { title: `${numbered}（每题 ${uniform} 分，共 ${sum} 分）`, each: uniform };
  }
  return { title: `${numbered}（共 ${sum} 分）`, each: scores.length === 1 ? uniform : null };
}

/** The width of an option's content in half characters; Infinity where it cannot share a line. */
export function optionWidth(blocks: ContentBlock[] | null): number {
  if (blocks === null) return 0;
  const [only, ...more] = blocks;
  if (only === undefined) return 0;
  if (more.length > 0 || only.displayMath !== undefined) return Number.POSITIVE_INFINITY;
  let width = 0;
  for (const run of only.runs) {
    if (run.kind === "image" || (run.kind === "text" && run.breakBefore)) return Number.POSITIVE_INFINITY;
    if (run.kind === "text") {
      for (const character of run.text) width += (character.codePointAt(0) ?? 0) < 0x250 ? 1 : 2;
    } else if (run.kind === "math") {
      // A typeset formula is about as wide as its source without the commands' names and braces.
      width += Math.ceil(run.latex.replace(/\\[a-zA-Z]+|[{}^_]/g, "").length * 1.2) + 1;
    }
  }
  return width;
}

/** How many options share a line: four or two when all fit their column, else one. */
export function optionColumns(widths: readonly number[]): 1 | 2 | 4 {
  const room = (columns: number) => Math.floor((TEXT_WIDTH - OPTION_INDENT) / columns / HALF_CHARACTER) - 5;
  const widest = Math.max(0, ...widths);
  if (widths.length >= 3 && widest <= room(4)) return 4;
  if (widths.length >= 2 && widest <= room(2)) return 2;
  return 1;
}

function optionParagraphs(options: QuestionOption[], read: ContentReader, indentLeft: number): Paragraph[] {
  const contents = options.map((option) => read(option.value ?? null));
  const columns = optionColumns(contents.map(optionWidth));
  let paragraphs: Paragraph[];
  if (columns === 1) {
    paragraphs = options.flatMap((option, i) =>
      place(contents[i] ?? null, {
        prefix: [text(`${option.label}. `, { bold: true })],
        indentLeft,
        hanging: 240,
        after: 60,
      }),
    );
  } else {
    const step = Math.floor((TEXT_WIDTH - indentLeft) / columns);
    const stops = Array.from({ length: columns - 1 }, (_, i) => indentLeft + step * (i + 1));
    paragraphs = [];
    for (let row = 0; row < options.length; row += columns) {
      const runs: Run[] = options
        .slice(row, row + columns)
        .flatMap((option, i) => [
          ...(i > 0 ? [{ kind: "tab" } as const] : []),
          text(`${option.label}. `, { bold: true }),
          ...(contents[row + i]?.[0]?.runs ?? []),
        ]);
      paragraphs.push({ indentLeft, tabStops: stops, after: 60, runs: mergeRuns(runs) });
    }
  }
  // A question keeps its options on its page: every option line holds on to the next one.
  for (const paragraph of paragraphs.slice(0, -1)) paragraph.keepNext = true;
  return paragraphs;
}

function keepWithNext(paragraphs: Paragraph[]): Paragraph[] {
  for (const paragraph of paragraphs) paragraph.keepNext = true;
  return paragraphs;
}

function blankLines(count: number): Paragraph[] {
  return Array.from({ length: count }, () => ({ runs: [] }));
}

/** Lines of answering space for a question worth `score`. */
export function answeringLines(score: number, linesPerTenPoints: number): number {
  if (linesPerTenPoints <= 0) return 0;
  return Math.max(2, Math.round((score / 10) * linesPerTenPoints));
}

const ANSWERED_IN_SPACE: ReadonlySet<string> = new Set(["short_answer", "composite"]);

function titleBlock(paper: PaperDetail, options: HandoutOptions): Paragraph[] {
  const paragraphs: Paragraph[] = [
    { style: "Title", center: true, after: 120, runs: [text(paper.title, { bold: true, size: 36 })] },
  ];
  if (options.version !== "student") {
    const label = options.version === "teacher" ? "教师版（含参考答案）" : "参考答案";
    paragraphs.push({ center: true, after: 120, runs: [text(label, { bold: true, color: MUTED })] });
  }
  if (paper.description && options.version !== "answers") {
    paragraphs.push({ center: true, after: 100, runs: [text(paper.description, { color: "555555" })] });
  }
  const total =
    paper.totalScore ||
    paper.sections.reduce((sum, s) => sum + s.items.reduce((t, i) => t + itemScore(i), 0), 0);
  const meta = [
    ...(paper.timeLimit && options.version !== "answers" ? [`时长：${paper.timeLimit} 分钟`] : []),
    ...(total ? [`总分：${total} 分`] : []),
  ];
  if (meta.length > 0) {
    paragraphs.push({
      center: true,
      after: 160,
      runs: [text(meta.join(`${IDEOGRAPHIC_SPACE}·${IDEOGRAPHIC_SPACE}`), { color: MUTED })],
    });
  }
  if (options.nameLine && options.version !== "answers") {
    paragraphs.push({ center: true, before: 60, after: 260, runs: [text(NAME_LINE)] });
  }
  return paragraphs;
}

/** The handout as paragraphs, in document order. */
export function layoutHandout(paper: PaperDetail, read: ContentReader, options: HandoutOptions): Paragraph[] {
  const paragraphs = titleBlock(paper, options);
  const answers: Paragraph[] = [];
  const withQuestions = options.version !== "answers";
  const space = options.version === "student" ? options.linesPerTenPoints : 0;
  let number = 0;

  paper.sections.forEach((section, s) => {
    const heading = sectionHeading(section, s);
    if (withQuestions) {
      paragraphs.push({
        style: "Heading1",
        before: 260,
        after: 100,
        keepNext: true,
        runs: [text(heading.title, { bold: true, size: 28 })],
      });
      if (section.description) {
        paragraphs.push({ after: 100, keepNext: true, runs: [text(section.description, { color: MUTED })] });
      }
    }
    const sectionAnswers: Paragraph[] = [];
    for (const item of section.items) {
      number += 1;
      const question = item.question;
      const score = itemScore(item);
      const choices = optionsOf(question);
      const subs = question.subQuestions ?? [];
      sectionAnswers.push(...answerParagraphs(number, question.answer, question.analysis, read));
      if (!withQuestions) continue;
      const ownScore =
        heading.each !== score && score > 0
          ? [text(`${IDEOGRAPHIC_SPACE}（${score} 分）`, { color: MUTED })]
          : undefined;
      const stem = place(read(question.title), {
        prefix: [text(`${number}. `, { bold: true })],
        suffix: ownScore,
        fallback: "（无题干）",
        before: 180,
        after: 80,
      });
      paragraphs.push(...(choices.length > 0 || subs.length > 0 ? keepWithNext(stem) : stem));
      paragraphs.push(...optionParagraphs(choices, read, OPTION_INDENT));
      const lines = ANSWERED_IN_SPACE.has(question.type) ? answeringLines(score, space) : 0;
      subs.forEach((sub, j) => {
        const subOptions = optionsOf(sub);
        const subStem = place(read(sub.title), {
          prefix: [text(`（${j + 1}）`, { bold: true })],
          indentLeft: 480,
          before: 60,
        });
        paragraphs.push(...(subOptions.length > 0 ? keepWithNext(subStem) : subStem));
        paragraphs.push(...optionParagraphs(subOptions, read, OPTION_INDENT * 2));
        if (lines > 0) paragraphs.push(...blankLines(Math.ceil(lines / subs.length)));
      });
      if (subs.length === 0) paragraphs.push(...blankLines(lines));
    }
    if (sectionAnswers.length > 0) {
      answers.push({
        style: "Heading2",
        before: 180,
        after: 80,
        keepNext: true,
        runs: [text(heading.title, { bold: true })],
      });
      answers.push(...sectionAnswers);
    }
  });

  if (options.version === "teacher" && answers.length > 0) {
    paragraphs.push({ pageBreak: true, runs: [] });
    paragraphs.push({
      style: "Heading1",
      after: 160,
      runs: [text("参考答案与解析", { bold: true, size: 30 })],
    });
  }
  if (options.version !== "student") paragraphs.push(...answers);
  return paragraphs;
}
