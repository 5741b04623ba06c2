// What the preview panel says about each section: its question count and its first three questions.
import type { JSONContent } from "@/lib/records";
import type { StructuredQuestion } from "@/lib/structured-text";
import type { PreviewSection } from "./paper-grammar";

export const PREVIEWED_QUESTIONS = 3;

/** The text at the end of the first-child path, or null when that path ends at a node without text. */
function leadTextOf(node: JSONContent): string | null {
  let current: JSONContent = node;
  for (;;) {
    if (current.type === "text") return typeof current.text === "string" ? current.text : null;
    const first = Array.isArray(current.content) ? current.content[0] : undefined;
    if (first === undefined) return null;
    current = first;
  }
}

/** "无内容" for a question without stem; "解析中..." when the stem starts with a picture or a formula. */
export function questionLead(question: Pick<StructuredQuestion, "title">): string {
  if (question.title === null) return "无内容";
  return leadTextOf(question.title) ?? "解析中...";
}

export type SectionSummary = { title: string; count: number; lines: string[]; rest: number };

export function sectionSummary(section: PreviewSection): SectionSummary {
  const count = section.questions.length;
  return {
    title: section.title,
    count,
    lines: section.questions.slice(0, PREVIEWED_QUESTIONS).map((q, i) => `${i + 1}. ${questionLead(q)}`),
    rest: Math.max(0, count - PREVIEWED_QUESTIONS),
  };
}
