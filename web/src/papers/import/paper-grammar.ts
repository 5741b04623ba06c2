// The paper grammar of the quick-parse import: a pasted document becomes a title and sections of
// questions. Section headings ("一、客观题") and numbered questions ("1." "2、") are found here, with the
// scores and the kind of question they name; each question's own lines go to the structured-text
// question parser. Pure; it never fails: what it does not recognise is dropped before the first
// section or kept as text of the current question. Any source of a document (a paste, a Word file)
// enters here.
import type { JSONContent } from "@/lib/records";
import {
  allText,
  firstText,
  parseFastDocument,
  type StructuredQuestion,
  stripMarker,
} from "@/lib/structured-text";
import { readDollarFormulas } from "./dollar-formulas";
import { listsAsLines, optionsOnOwnLines } from "./paper-lines";
import { type HeadingScores, headingScores, sectionScores, takeOwnScore } from "./paper-scores";
import { type SectionKind, sectionKindOf, withSectionKind } from "./section-kinds";

export const UNTITLED_PAPER = "未命名试卷";
export const DEFAULT_SECTION = "默认题块";
const TITLE_LENGTH = 100;

/** One or more of 一 to 十 and 百, then "、", "." or white space, then the rest of one line. */
export const SECTION_HEADING = /^\s*[一二三四五六七八九十百]+[、.\s]+[^\r\n]*$/;
/** A decimal number whose first digit is 1 to 9, then "." or "、". */
export const QUESTION_START = /^\s*[1-9]\d*[.、]/;
/** An option letter, "答案：" or "解析：": a line that belongs to a question, never the title. */
export const PART_MARKER = /^\s*(?:[A-E][.\s:、。]|答案[：:]|解析[：:])/;

/** A question of the paper: its number as printed (none for lines before a section's first number). */
export type PreviewQuestion = StructuredQuestion & { number: number | null; score: number | null };
export type PreviewSection = {
  title: string;
  /** The kind of question the heading names, where it names one. */
  kind: SectionKind | null;
  questions: PreviewQuestion[];
};
export type PaperPreview = { title: string; sections: PreviewSection[] };

/** The blocks of the paste: a document's children, a bare list as it is, a lone leaf as one block. */
export function paperBlocks(input: JSONContent | readonly JSONContent[] | null | undefined): JSONContent[] {
  if (input === null || input === undefined) return [];
  if (Array.isArray(input)) return [...input];
  const node = input as JSONContent;
  return Array.isArray(node.content) ? [...node.content] : [node];
}

/** The lines of a document from any source, as the grammar reads them. */
export function paperLines(blocks: readonly JSONContent[]): JSONContent[] {
  return optionsOnOwnLines(readDollarFormulas(listsAsLines(blocks)));
}

/**
 * One question from its blocks. The number of a numbered question is taken off first, so that the
 * lines before its first "(1)" stay the stem of a composite question instead of becoming its first
 * part, and then its own score; the rest is the structured-text parser's.
 */
function parsePaperQuestion(blocks: readonly JSONContent[], numbered: boolean): PreviewQuestion | null {
  const [first, ...rest] = blocks;
  if (first === undefined) return null;
  const number = numbered ? Number.parseInt(firstText(first).trim(), 10) : null;
  const own = takeOwnScore(numbered ? stripMarker(first, QUESTION_START) : first);
  // A number with nothing after it is still a question, one without a stem.
  const question =
    parseFastDocument([own.block, ...rest]) ?? (numbered ? parseFastDocument([...blocks]) : null);
  return question === null ? null : { ...question, number, score: own.score };
}

type OpenSection = PreviewSection & { scores: HeadingScores };

function finishedSection({ scores, ...section }: OpenSection): PreviewSection {
  const shared = sectionScores(
    section.questions.map((q) => q.score),
    scores,
  );
  return {
    ...section,
    questions: section.questions.map((q, i) => ({
      ...withSectionKind(q, section.kind),
      number: q.number,
      score: shared[i] ?? null,
    })),
  };
}

function openSection(title: string): OpenSection {
  return { title, kind: sectionKindOf(title), scores: headingScores(title), questions: [] };
}

export function parsePaper(input: JSONContent | readonly JSONContent[] | null | undefined): PaperPreview {
  const paper: PaperPreview = { title: UNTITLED_PAPER, sections: [] };
  let section: OpenSection | null = null;
  let pending: JSONContent[] = [];
  let pendingNumbered = false;
  let titleOpen = true;

  const finishQuestion = () => {
    if (pending.length > 0 && section !== null) {
      const question = parsePaperQuestion(pending, pendingNumbered);
      if (question !== null) section.questions.push(question);
    }
    pending = [];
    pendingNumbered = false;
  };
  const closeSection = () => {
    finishQuestion();
    if (section !== null) paper.sections.push(finishedSection(section));
    section = null;
  };

  for (const block of paperLines(paperBlocks(input))) {
    const lead = firstText(block).trim();
    const full = allText([block]).trim();
    if (titleOpen && full !== "") {
      titleOpen = false;
      if (!SECTION_HEADING.test(lead) && !QUESTION_START.test(lead) && !PART_MARKER.test(lead)) {
        paper.title = full.slice(0, TITLE_LENGTH);
        continue;
      }
    }
    if (SECTION_HEADING.test(lead)) {
      closeSection();
      section = openSection(full);
    } else if (QUESTION_START.test(lead)) {
      if (section === null) section = openSection(DEFAULT_SECTION);
      finishQuestion();
      pending = [block];
      pendingNumbered = true;
    } else if (section !== null) {
      pending.push(block);
    }
  }
  closeSection();
  return paper;
}
