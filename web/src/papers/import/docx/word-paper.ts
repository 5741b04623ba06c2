// A paper read from Word, arranged for the paper grammar. Printed papers differ from pasted text in
// three ways this undoes: section headings are Word headings numbered "1. 选择题" (they become
// "一、选择题"); a question's line may end with its type and score "　（单选题 · 5 分）", which is
// the paper's layout, not the stem; and the answers stand together at the end under "参考答案与解析",
// numbered per section, where the grammar wants each answer after its own question. Pure.
import { formatNumber } from "@/lib/docx-import/numbering";
import type { JSONContent } from "@/lib/records";
import {
  allText,
  firstText,
  isEmptyBlock,
  opensSubQuestion,
  prefixBlocks,
  startsWithExplanationMarker,
  stripMarker,
} from "@/lib/structured-text";
import { QUESTION_START, SECTION_HEADING } from "../paper-grammar";

const NUMBERED_HEADING = /^\s*[1-9]\d*[.、]\s*/;
const ANSWER_KEY_HEADING = /^(?:参考答案|答案)(?:与解析|及解析|和解析)?$/;
/** The type and score a printed paper puts after a question: "　（单选题 · 5 分）". */
const TYPE_AND_SCORE = /[\s\u3000]*（[^（）·]{1,10} · \d+(?:\.\d+)? 分）\s*$/;

type Entry = { number: number; answer: JSONContent[]; explanation: JSONContent[] };
type KeySection = { title: string | null; entries: Entry[] };
type QuestionSpan = { section: number; number: number; start: number; end: number };

function children(node: JSONContent): JSONContent[] {
  return Array.isArray(node.content) ? node.content : [];
}

function fullText(block: JSONContent): string {
  return allText([block]).trim();
}

/** The last text of a block without the printed type and score. */
function withoutTypeAndScore(block: JSONContent): JSONContent {
  const content = children(block);
  const last = content.at(-1);
  if (last?.type !== "text" || typeof last.text !== "string" || !TYPE_AND_SCORE.test(last.text)) return block;
  const text = last.text.replace(TYPE_AND_SCORE, "");
  return {
    ...block,
    content: text === "" ? content.slice(0, -1) : [...content.slice(0, -1), { ...last, text }],
  };
}

/** A Word heading numbered "1. 选择题" as the section heading "一、选择题". */
function asSectionHeading(block: JSONContent): JSONContent {
  const lead = firstText(block);
  const match = NUMBERED_HEADING.exec(lead);
  if (!match) return block;
  const stripped = stripMarker(block, NUMBERED_HEADING);
  if (SECTION_HEADING.test(firstText(stripped))) return stripped;
  const number = Number.parseInt(match[0], 10);
  return prefixBlocks([stripped], `${formatNumber(number, "chineseCounting")}、`)[0] as JSONContent;
}

function sectionKey(title: string): string {
  return title.replace(/^\s*(?:[1-9]\d*[.、]|[一二三四五六七八九十百]+[、.])\s*/, "").trim();
}

function questionSpans(blocks: readonly JSONContent[]): { spans: QuestionSpan[]; titles: string[] } {
  const spans: QuestionSpan[] = [];
  const titles: string[] = [];
  let open: QuestionSpan | null = null;
  blocks.forEach((block, index) => {
    const lead = firstText(block).trim();
    const isHeading = SECTION_HEADING.test(lead);
    const isQuestion = !isHeading && QUESTION_START.test(lead);
    if (isHeading || isQuestion) {
      if (open) open.end = index;
      open = null;
    }
    if (isHeading) titles.push(fullText(block));
    if (isQuestion) {
      open = {
        section: titles.length - 1,
        number: Number.parseInt(lead, 10),
        start: index,
        end: blocks.length,
      };
      spans.push(open);
    }
  });
  return { spans, titles };
}

/** The key's sections and entries; a line naming one of the paper's sections starts that section. */
function readKey(blocks: readonly JSONContent[], titles: readonly string[]): KeySection[] {
  const sectionNames = new Set(titles.map(sectionKey));
  const sections: KeySection[] = [];
  let entry: Entry | null = null;
  let inExplanation = false;
  const section = (): KeySection => {
    if (sections.length === 0) sections.push({ title: null, entries: [] });
    return sections[sections.length - 1] as KeySection;
  };
  for (const block of blocks) {
    const lead = firstText(block).trim();
    const names = sectionNames.has(sectionKey(fullText(block)));
    if (block.type === "heading" || SECTION_HEADING.test(lead) || names) {
      sections.push({ title: fullText(block), entries: [] });
      entry = null;
    } else if (QUESTION_START.test(lead)) {
      const stripped = stripMarker(block, QUESTION_START);
      entry = {
        number: Number.parseInt(lead, 10),
        answer: isEmptyBlock(stripped) ? [] : [stripped],
        explanation: [],
      };
      inExplanation = false;
      section().entries.push(entry);
    } else if (entry && startsWithExplanationMarker(lead)) {
      entry.explanation.push(block);
      inExplanation = true;
    } else if (entry && !isEmptyBlock(block)) {
      (inExplanation ? entry.explanation : entry.answer).push(block);
    }
  }
  return sections;
}

/** Which body section each key section answers: by title, else in order. */
function matchSections(key: KeySection[], titles: string[]): (number | null)[] {
  const used = new Set<number>();
  return key.map((section) => {
    if (section.title === null) return null;
    const wanted = sectionKey(section.title);
    const index = titles.findIndex((title, i) => !used.has(i) && sectionKey(title) === wanted);
    if (index >= 0) used.add(index);
    return index >= 0 ? index : null;
  });
}

/** The answer and explanation blocks of an entry, marked for the question parser. */
function entryBlocks(entry: Entry): JSONContent[] {
  const answer = entry.answer.length > 0 ? prefixBlocks(entry.answer, "答案：") : [];
  return [...answer, ...entry.explanation];
}

/** Puts each answer of a trailing answer key after its question; answers the blocks and whether it did. */
function mergeAnswerKey(blocks: JSONContent[]): JSONContent[] {
  const keyAt = blocks.findIndex((block) => ANSWER_KEY_HEADING.test(fullText(block).replace(/\s/g, "")));
  if (keyAt < 0) return blocks;
  const body = blocks.slice(0, keyAt);
  const { spans, titles } = questionSpans(body);
  if (spans.length === 0) return blocks;
  const key = readKey(blocks.slice(keyAt + 1), titles);
  const sectionOf = matchSections(key, titles);
  const inserts = new Map<number, JSONContent[]>();
  const taken = new Set<QuestionSpan>();
  const leftover: KeySection[] = [];
  key.forEach((section, s) => {
    const target = sectionOf[s];
    const unmatched: Entry[] = [];
    for (const entry of section.entries) {
      const span = spans.find(
        (candidate) =>
          !taken.has(candidate) &&
          candidate.number === entry.number &&
          (target === null || target === undefined || candidate.section === target),
      );
      if (!span) {
        unmatched.push(entry);
        continue;
      }
      taken.add(span);
      // A composite question's own answer goes before its first sub-question, so it stays its own.
      let at = span.end;
      for (let i = span.start + 1; i < span.end; i += 1) {
        if (opensSubQuestion(firstText(body[i] as JSONContent))) {
          at = i;
          break;
        }
      }
      inserts.set(at, [...(inserts.get(at) ?? []), ...entryBlocks(entry)]);
    }
    if (unmatched.length > 0) leftover.push({ title: section.title, entries: unmatched });
  });
  if (taken.size === 0) return blocks;
  const merged: JSONContent[] = [];
  body.forEach((block, index) => {
    merged.push(...(inserts.get(index) ?? []), block);
  });
  merged.push(...(inserts.get(body.length) ?? []));
  // Answers that match no question stay visible at the end, under the key's heading.
  if (leftover.length > 0) {
    merged.push(blocks[keyAt] as JSONContent);
    for (const section of leftover) {
      if (section.title !== null)
        merged.push({ type: "paragraph", content: [{ type: "text", text: section.title }] });
      for (const entry of section.entries)
        merged.push(...prefixBlocks(entryBlocks(entry), `${entry.number}. `));
    }
  }
  return merged;
}

/** The document as the paper grammar reads it. */
export function arrangeWordPaper(doc: JSONContent): JSONContent {
  const blocks = children(doc);
  const firstShown = blocks.findIndex((block) => fullText(block) !== "");
  const arranged = blocks.map((block, index) => {
    const trimmed = withoutTypeAndScore(block);
    return trimmed.type === "heading" && index !== firstShown ? asSectionHeading(trimmed) : trimmed;
  });
  return { ...doc, content: mergeAnswerKey(arranged) };
}
